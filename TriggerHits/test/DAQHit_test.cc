// The trigger-side hit types: orderings, time differences, grouped lists, the hit constructor's
// channel decoding and the DCM number.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "TriggerHits/DAQHit.h"

namespace {

using namespace onyxddt;
using daqchannelmap::DAQChannelMap;

constexpr int kFar = 2;

daqchannelmap::dchan FarChannel(unsigned plane, unsigned cell)
{
  return DAQChannelMap::getInstance(kFar)->ToDChan(DAQChannelMap::encodeLChan(kFar, plane, cell));
}

DAQHit FarHit(unsigned plane, unsigned cell, uint64_t tdc, uint8_t frac = 0)
{
  return DAQHit(kFar, FarChannel(plane, cell), onyxddt::ADC(100), onyxddt::TDC(tdc, frac));
}

TEST(CompareDAQHit, TimeOrderThenPlaneThenCell)
{
  struct Case {
    DAQHit a, b;
    bool aFirst, bFirst;
  };
  const Case cases[] = {
      {FarHit(10, 5, 100), FarHit(3, 1, 101), true, false},     // time decides over plane
      {FarHit(10, 5, 100, 3), FarHit(3, 1, 100, 9), false, true},  // fractions ignored: plane decides
      {FarHit(3, 7, 100), FarHit(3, 2, 100), false, true},      // equal plane: cell decides
      {FarHit(3, 2, 100, 1), FarHit(3, 2, 100, 200), false, false},  // equivalent
  };
  const CompareDAQHit<onyxddt::TDC> byTime;
  for (const auto& c : cases) {
    EXPECT_EQ(byTime(c.a, c.b), c.aFirst);
    EXPECT_EQ(byTime(c.b, c.a), c.bFirst);
  }
  EXPECT_TRUE(byTime(FarHit(3, 2, 99), onyxddt::TDC(100)));
  EXPECT_FALSE(byTime(FarHit(3, 2, 100), onyxddt::TDC(100, 7)));
  EXPECT_TRUE(CompareDAQHit<onyxddt::Plane>()(FarHit(2, 9, 5), FarHit(3, 1, 1)));
  EXPECT_TRUE(CompareDAQHit<onyxddt::Cell>()(FarHit(9, 1, 5), FarHit(3, 2, 1)));
}

TEST(TDC, EqualityIgnoresFractionAndDifferenceWraps)
{
  EXPECT_TRUE(onyxddt::TDC(5, 1) == onyxddt::TDC(5, 200));
  EXPECT_FALSE(onyxddt::TDC(5, 1) < onyxddt::TDC(5, 200));
  EXPECT_EQ(onyxddt::TDC(5) - onyxddt::TDC(7), std::numeric_limits<uint64_t>::max() - 1);
  EXPECT_EQ(onyxddt::TDC(7) - onyxddt::TDC(5), 2u);
  EXPECT_EQ(onyxddt::TDC(9).frac, 0);
}

TEST(GroupedHitList, GroupsAndRangeChecks)
{
  const HitList hits = {FarHit(1, 1, 10), FarHit(2, 1, 11), FarHit(3, 1, 12)};
  struct Case {
    std::vector<std::size_t> bounds;
    uint32_t groups;
    std::vector<std::size_t> sizes;
  };
  const Case cases[] = {
      {{}, 0, {}},
      {{0}, 0, {}},
      {{0, 3}, 1, {3}},
      {{0, 1, 1, 3}, 3, {1, 0, 2}},  // equal boundaries: an empty group
  };
  for (const auto& c : cases) {
    const GroupedHitList<onyxddt::TDC> g(hits, c.bounds);
    ASSERT_EQ(g.n_groups(), c.groups);
    std::size_t first = 0;
    for (uint32_t i = 0; i < c.groups; ++i) {
      const HitList got = g.get(i);
      ASSERT_EQ(got.size(), c.sizes[i]);
      for (std::size_t k = 0; k < got.size(); ++k) EXPECT_EQ(got[k], hits[first + k]);
      first += got.size();
    }
    EXPECT_THROW(g.get(c.groups), std::out_of_range);
  }
  // Damaged boundaries (a product read from a file): refused, never read past the list.
  const struct {
    const char* what;
    std::vector<std::size_t> bounds;
    uint32_t group;
  } damaged[] = {
      {"past the end", {0, 5}, 0},
      {"decreasing", {0, 2, 1}, 1},
      {"both past the end", {4, 6}, 0},
  };
  for (const auto& c : damaged) {
    const GroupedHitList<onyxddt::TDC> g(hits, c.bounds);
    EXPECT_THROW(g.get(c.group), std::out_of_range) << c.what;
    EXPECT_THROW(g.group_size(c.group), std::out_of_range) << c.what;
  }
}

TEST(DAQHit, ChannelDecodingViewsAndDCM)
{
  const DAQChannelMap* map = DAQChannelMap::getInstance(kFar);
  for (unsigned plane : {0u, 1u, 2u, 63u, 64u, 200u}) {
    const daqchannelmap::dchan chan = FarChannel(plane, 17);
    const DAQHit h(kFar, chan, onyxddt::ADC(321), onyxddt::TDC(1234567890123ull));
    EXPECT_EQ(h.Plane().val, plane);
    EXPECT_EQ(h.Cell().val, 17);
    EXPECT_EQ(h.View().val, plane % 2 == 1 ? 1 : 2) << plane;
    EXPECT_EQ(h.View().val, static_cast<unsigned>(map->getView(chan)));
    EXPECT_EQ(h.ADC().val, 321);
    EXPECT_EQ(h.TDC().val, 1234567890123ull);
    EXPECT_EQ(h.DetID(), kFar);
    EXPECT_EQ(h.Chan(), chan);
    EXPECT_EQ(h.getDCM().val, DAQChannelMap::getDiBlock(chan) * 1000 + DAQChannelMap::getDCM(chan));
  }
  EXPECT_THROW(DAQHit(kFar, 0xFFFFFFF0u, onyxddt::ADC(1), onyxddt::TDC(1)), daqchannelmap::ChannelMapError);
  DAQHit h = FarHit(4, 4, 4);
  h.reset();
  EXPECT_EQ(h, DAQHit());
}

TEST(TriggerDecision, KeepsItsFields)
{
  const TriggerDecision d(onyxddt::TDC(100), onyxddt::TDC(50), onyxddt::TriggerMask(daqdataformats::TRIG_ID_DATA_SLOWMONO), 3);
  EXPECT_EQ(d.start(), 100u);
  EXPECT_EQ(d.duration(), 50u);
  EXPECT_EQ(d.mask(), daqdataformats::TRIG_ID_DATA_SLOWMONO);
  EXPECT_EQ(d.prescale(), 3u);
}

}  // namespace
