// The slow-monopole searches: their cuts one by one, a synthetic monopole crossing found by both
// searches, and windows too small for either.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "Monopole/SlowMonopoleTrigger.h"

namespace {

using daqchannelmap::DAQChannelMap;
using mono::SlowMonopoleTrigger;
using onyxddt::DAQHit;
using onyxddt::HitList;

constexpr int kFar = 2;
constexpr uint64_t kT0 = 1ull << 40;  // absolute detector-clock times lie far from 0

DAQHit Hit(unsigned plane, unsigned cell, uint64_t tdc)
{
  const auto chan = DAQChannelMap::getInstance(kFar)->ToDChan(DAQChannelMap::encodeLChan(kFar, plane, cell));
  return DAQHit(kFar, chan, onyxddt::ADC(500), onyxddt::TDC(tdc));
}

/// A hit with a forced view code (the channel map gives 1 or 2 only).
DAQHit WithView(const DAQHit& h, uint8_t view)
{
  return DAQHit(h.DetID(), h.Chan(), h.Plane(), h.Cell(), onyxddt::View(view), h.ADC(), h.TDC());
}

void SortByTime(HitList& hits) { std::sort(hits.begin(), hits.end(), onyxddt::CompareDAQHit<onyxddt::TDC>()); }

/// A slow particle entering the top face (y cells above 377) at plane 10 and leaving the bottom
/// (y cells below 6) at plane 210, `ticksPerPlane` apart; x cells drift from 190 to 240. While it
/// crosses, 60 pairs of surface hits far from it fire (the velto search needs its exit to lie more
/// than 51 surface hits after the entry); after it, a few y hits elsewhere close the window (the
/// velto view match never takes the last y hit of a window).
HitList Crossing(uint64_t t0, uint64_t ticksPerPlane)
{
  HitList hits;
  for (unsigned k = 0; k < 60; ++k) {
    const uint64_t t = t0 + 100 + k * (200 * ticksPerPlane - 200) / 60;
    hits.push_back(Hit(601 + 2 * (k % 50), 2, t));
    hits.push_back(Hit(602 + 2 * (k % 50), 2, t + 1));
  }
  for (unsigned p = 10; p <= 210; ++p) {
    const uint64_t t = t0 + (p - 10) * ticksPerPlane;
    if (p % 2 == 1)
      hits.push_back(Hit(p, 190 + (p - 10) / 4, t));
    else
      hits.push_back(Hit(p, 383 - (p - 10) * 383 / 200, t));
  }
  for (unsigned k = 0; k < 5; ++k) hits.push_back(Hit(800, 200, t0 + 200 * ticksPerPlane + 400 + k));
  SortByTime(hits);
  return hits;
}

SlowMonopoleTrigger Quiet(const HitList& hits)
{
  testing::internal::CaptureStdout();
  SlowMonopoleTrigger t(hits);
  testing::internal::GetCapturedStdout();
  return t;
}

const HitList kNoHits;

TEST(SlowMonopoleTrigger, SurfaceLayer)
{
  const SlowMonopoleTrigger t = Quiet(kNoHits);
  struct Case {
    unsigned plane, cell;
    bool surface;
  };
  const Case cases[] = {{100, 5, true},  {100, 378, true}, {100, 6, false},  {100, 377, false},
                        {1, 100, true},  {830, 100, true}, {2, 100, false},  {829, 100, false}};
  for (const auto& c : cases) {
    const DAQHit h = Hit(c.plane, c.cell, kT0);
    EXPECT_EQ(t.hit_is_on_surface(h), c.surface) << c.plane << " " << c.cell;
    EXPECT_EQ(t.SurfAssign(h), c.surface) << c.plane << " " << c.cell;
  }
}

TEST(SlowMonopoleTrigger, ViewCheckAndTimeTest)
{
  const SlowMonopoleTrigger t = Quiet(kNoHits);
  struct Case {
    uint32_t p2;
    uint64_t dt;
    bool before, match;
  };
  const Case cases[] = {{11, 300, false, true}, {11, 300, true, true}, {11, 301, false, false},
                        {10, 0, false, true},   {12, 0, false, false}, {8, 10, true, false}};
  for (const auto& c : cases)
    EXPECT_EQ(t.ViewCheck(10, kT0, c.p2, c.before ? kT0 - c.dt : kT0 + c.dt), c.match) << c.p2 << " " << c.dt;
  EXPECT_FALSE(t.hit_is_in_time(1080, 1000));
  EXPECT_FALSE(t.hit_is_in_time(920, 1000));
  EXPECT_TRUE(t.hit_is_in_time(1079.9, 1000));
  EXPECT_TRUE(t.hit_is_in_time(920.1, 1000));
}

TEST(SlowMonopoleTrigger, IndexLocator)
{
  const SlowMonopoleTrigger t = Quiet(kNoHits);
  const HitList one = {Hit(3, 3, kT0)};
  for (uint64_t T : {uint64_t(0), kT0 - 1000, kT0, kT0 + 100000}) EXPECT_EQ(t.IndexLocator(one, T), 0u);
  HitList four;
  for (uint64_t k = 0; k < 4; ++k) four.push_back(Hit(3, 3, kT0 + 100 * k));
  struct Case {
    uint64_t T;
    uint32_t index;
  };
  const Case cases[] = {{kT0 - 5000, 0}, {kT0, 0},       {kT0 + 150, 1},      {kT0 + 200, 2},
                        {kT0 + 300, 2},  {kT0 + 600, 2}, {kT0 + 601, 3},      {0, 0}};
  for (const auto& c : cases) EXPECT_EQ(t.IndexLocator(four, c.T), c.index) << c.T - kT0;
  // Guards saturate at the ends of the 64-bit range instead of wrapping.
  const HitList late = {Hit(3, 3, UINT64_MAX - 10), Hit(3, 3, UINT64_MAX - 5), Hit(3, 3, UINT64_MAX)};
  EXPECT_EQ(t.IndexLocator(late, UINT64_MAX - 7), 0u);
  EXPECT_EQ(t.IndexLocator(late, UINT64_MAX - 1), 1u);
}

TEST(SlowMonopoleTrigger, DistancesAndTheDegenerateTrack)
{
  const SlowMonopoleTrigger t = Quiet(kNoHits);
  EXPECT_DOUBLE_EQ(t.distance(Hit(10, 10, kT0), Hit(12, 13, kT0)), std::sqrt(9 + 2.82072 * 4));
  EXPECT_FLOAT_EQ(t.Dist_(10, 13, 10, 12), float(std::sqrt(9 + 2.82072 * 4)));
  // Entry and exit in one cell: distance 0, no hit is on such a track.
  const DAQHit e = Hit(20, 20, kT0), x = Hit(20, 20, kT0 + 1000);
  EXPECT_EQ(t.distance(e, x), 0);
  EXPECT_FALSE(t.hit_is_on_track(Hit(21, 20, kT0 + 500), e, x));
  EXPECT_FALSE(t.hit_is_on_track(Hit(20, 20, kT0 + 500), e, x));
  // On a real track the hit is judged from the farther end.
  const DAQHit far = Hit(120, 20, kT0 + 10000);
  const double perUnit = 10000 / t.distance(e, far);
  EXPECT_TRUE(t.hit_is_on_track(Hit(70, 20, kT0 + uint64_t(t.distance(e, Hit(70, 20, 0)) * perUnit)), e, far));
  EXPECT_FALSE(t.hit_is_on_track(Hit(70, 20, kT0 + 1000), e, far));
}

TEST(SlowMonopoleTrigger, ViewMatchingListsOfTheKrSearch)
{
  const SlowMonopoleTrigger t = Quiet(kNoHits);
  // x hit 0 (off the surface) meets first a contained y hit, then a surface y hit: both lists.
  // x hit 1 meets only a y hit 300 ticks later: outside its window. x hit 2 meets a y hit 300
  // ticks earlier: inside.
  HitList hits = {Hit(101, 100, kT0),        Hit(100, 100, kT0 + 1),      Hit(102, 380, kT0 + 2),
                  Hit(301, 100, kT0 + 5000), Hit(300, 100, kT0 + 5300),   Hit(501, 100, kT0 + 10000),
                  Hit(500, 100, kT0 + 9700)};
  SortByTime(hits);
  SlowMonopoleTrigger::HitMap map;
  t.split_by_view(hits, map);
  ASSERT_EQ(map["x"].size(), 3u);
  ASSERT_EQ(map["y"].size(), 4u);
  t.find_view_matched_hits(map);
  ASSERT_EQ(map["x_surface"].size(), 1u);
  EXPECT_EQ(map["x_surface"][0].Plane().val, 101);
  ASSERT_EQ(map["x_contained"].size(), 2u);
  EXPECT_EQ(map["x_contained"][0].Plane().val, 101);
  EXPECT_EQ(map["x_contained"][1].Plane().val, 501);
}

TEST(SlowMonopoleTrigger, BothSearchesFindASlowCrossing)
{
  const HitList hits = Crossing(kT0, 15);
  testing::internal::CaptureStdout();
  const SlowMonopoleTrigger t(hits);
  const std::string searchOut = testing::internal::GetCapturedStdout();
  ASSERT_EQ(t.kr_decisions().size(), 1u) << searchOut;
  ASSERT_EQ(t.velto_decisions().size(), 1u) << searchOut;
  testing::internal::CaptureStdout();
  const auto decisions = t.trigger_decisions();
  const auto essential = t.essential_hits();
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(decisions.size(), 1u);
  ASSERT_EQ(essential.size(), 2u);
  // The earliest entry with the latest exit; the decision pads both by 600 ticks.
  EXPECT_EQ(essential[0].Plane().val, 11);
  EXPECT_EQ(essential[1].Plane().val, 209);
  EXPECT_EQ(decisions[0].start(), essential[0].TDC().val - 600);
  EXPECT_EQ(decisions[0].duration(), essential[1].TDC().val - essential[0].TDC().val + 1200);
  EXPECT_EQ(decisions[0].mask(), daqdataformats::TRIG_ID_DATA_SLOWMONO);
  EXPECT_EQ(decisions[0].prescale(), 1u);
  ASSERT_EQ(t.velto_decisions().size(), 1u);
  EXPECT_TRUE(onyxddt::is_subset_of(t.velto_decisions()[0], decisions[0]));
  EXPECT_NE(searchOut.find("KR: Total Hits: 326; xz hits: 160; yz hits: 166\n"), std::string::npos) << out;
  EXPECT_NE(searchOut.find("VT: Total Hits: 326; xz hits: 160; yz hits: 166\n"), std::string::npos) << out;
  EXPECT_NE(searchOut.find("KR: Adding the hits to the essential hits.\n"), std::string::npos);
  EXPECT_NE(out.find("KR: SlowMonopoleTrigger: n essential hits = 2\n"), std::string::npos);
}

TEST(SlowMonopoleTrigger, NoDecisionCases)
{
  struct Case {
    const char* what;
    HitList hits;
    bool krPrints, veltoCounts;
  };
  HitList fast = Crossing(kT0, 0);  // all at once: faster than any monopole
  HitList sparseX;                  // 51 x hits
  for (unsigned k = 0; k < 51; ++k) sparseX.push_back(Hit(2 * k + 11, 100, kT0 + 10 * k));
  for (unsigned k = 0; k < 60; ++k) sparseX.push_back(Hit(2 * k + 12, 100, kT0 + 10 * k + 5));
  SortByTime(sparseX);
  HitList viewZero;  // view code 0 is y for kr and x for velto
  for (unsigned k = 0; k < 52; ++k) {
    viewZero.push_back(WithView(Hit(2 * k + 11, 100, kT0 + 10 * k), 0));
    viewZero.push_back(Hit(2 * k + 12, 100, kT0 + 10 * k + 5));
  }
  const Case cases[] = {
      {"too fast", fast, true, true},
      {"51 x hits", sparseX, false, true},
      {"view code 0", viewZero, false, true},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStdout();
    const SlowMonopoleTrigger t(c.hits);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(t.kr_decisions().empty()) << c.what;
    EXPECT_TRUE(t.velto_decisions().empty()) << c.what;
    EXPECT_EQ(out.find("KR: Total Hits") != std::string::npos, c.krPrints) << c.what << out;
    EXPECT_NE(out.find("VT: Total Hits"), std::string::npos) << c.what;
    testing::internal::CaptureStdout();
    EXPECT_THROW(t.trigger_decisions(), std::out_of_range) << c.what;
    testing::internal::GetCapturedStdout();
  }
  testing::internal::CaptureStdout();
  const SlowMonopoleTrigger t(viewZero);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("VT: Total Hits: 104; xz hits: 52; yz hits: 52"), std::string::npos);
}

TEST(SlowMonopoleTrigger, DecisionComparisonsAndPrintout)
{
  using onyxddt::TDC;
  using onyxddt::TriggerDecision;
  const onyxddt::TriggerMask mask(daqdataformats::TRIG_ID_DATA_SLOWMONO);
  const TriggerDecision a(TDC(1000), TDC(10), mask, 1), b(TDC(1000), TDC(12), mask, 1);
  struct Case {
    TriggerDecision sub, set;
    bool inside;
  };
  const Case cases[] = {{a, a, true},
                        {a, b, true},
                        {b, a, false},
                        {TriggerDecision(TDC(999), TDC(5), mask, 1), b, false},
                        {TriggerDecision(TDC(1002), TDC(10), mask, 1), b, true}};
  testing::internal::CaptureStdout();
  for (const auto& c : cases) EXPECT_EQ(onyxddt::is_subset_of(c.sub, c.set), c.inside);
  testing::internal::GetCapturedStdout();

  testing::internal::CaptureStdout();
  EXPECT_TRUE(a == a);
  EXPECT_FALSE(a == b);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "KR: The trigger decision duration times do not agree!\nKR:  lhs = 10\nKR:  rhs = 12\n"
            "KR:  delta = 18446744073709551614\n");

  testing::internal::CaptureStdout();
  SlowMonopoleTrigger::print({TriggerDecision(TDC(SlowMonopoleTrigger::kPrintOffset + 100), TDC(50), mask, 1)}, "KR:");
  SlowMonopoleTrigger::print(Hit(7, 8, SlowMonopoleTrigger::kPrintOffset + 3), "KR:");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "KR:\t                 100    150     50\nKR:\t xz    7    8   500                    3\n");
}

}  // namespace
