// Parentage of a muon-removed slice: the span rule, ties, the purity and the efficiency over the
// parent's surviving hits; and the digit merger's arithmetic.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MuonRemove/art/DigitRemoval.h"
#include "MuonRemove/art/HitKey.h"
#include "MuonRemove/art/ParentMatch.h"

namespace {

// Holds just what goes into a hit key; charge plays no part in the matching.
struct Hit {
  uint16_t plane, cell;
  int32_t tdc;
};

// Builds the matcher's input from a hit list, with keys and planes filled in step so that entry i
// of both describes the same hit.
murem::SliceHits Slice(const std::vector<Hit>& hits, bool noise = false)
{
  murem::SliceHits s;
  s.noise = noise;
  // Lies above any 16-bit plane number, so the first hit replaces it. An empty list would keep it.
  s.minPlane = 100000;
  for (const Hit& h : hits) {
    s.keys.push_back(murem::HitKey(h.plane, h.cell, h.tdc));
    s.planes.push_back(h.plane);
    s.minPlane = std::min<unsigned>(s.minPlane, h.plane);
    s.maxPlane = std::max<unsigned>(s.maxPlane, h.plane);
  }
  return s;
}

TEST(ParentMatch, SpanTiesPurityAndEfficiency)
{
  // Full event: slice 0 planes 10-20 with muon hits in cell 5 and others in cell 50; slice 1 a
  // copy of slice 0's other hits (a tie); slice 2 planes 40-45; slice 3 noise over everything.
  const std::vector<Hit> muon = {{10, 5, 100}, {12, 5, 110}, {14, 5, 120}};
  const std::vector<Hit> other = {{11, 50, 300}, {15, 50, 310}, {20, 50, 320}};
  // Slice 0 holds the three muon hits and the three others; slice 1 holds the others alone and so
  // ties with it on shared hits.
  std::vector<Hit> s0 = muon;
  s0.insert(s0.end(), other.begin(), other.end());
  // The noise slice spans planes 0 to 200 and so covers every case below, yet no case expects
  // index 3.
  const std::vector<murem::SliceHits> full = {Slice(s0), Slice(other), Slice({{40, 7, 5}, {45, 7, 6}}),
                                              Slice({{0, 1, 1}, {200, 1, 1}}, true)};
  // The muon-removed event: the other hits survive (one of them also in a second slice).
  std::vector<uint64_t> eventKeys;
  std::vector<uint16_t> eventPlanes;
  // The muon keys are left out because those hits were removed, so the efficiency of slice 0 is
  // taken over 3 hits, not 6.
  for (const Hit& h : other) eventKeys.push_back(murem::HitKey(h.plane, h.cell, h.tdc)), eventPlanes.push_back(h.plane);
  struct Case {
    const char* what;
    std::vector<Hit> mr;
    int index;
    float purity, efficiency;
  };
  // Half the hits: 2 of 4 are shared, purity 0.5, and 2 of 3 survivors are found, efficiency 2/3.
  // The hit in plane 20 counts among the survivors, so the last plane of a span is included.
  // Planes 38 to 50 enclose slice 2 at 40 to 45 with neither end inside, so there is no parent;
  // starting at 44 is enough to choose it, even with purity 0.
  const std::vector<Case> cases = {
    {"exactly the surviving hits: purity 1, efficiency 1, earlier of the tie", other, 0, 1, 1},
    {"missing the last-plane surviving hit", {{11, 50, 300}, {15, 50, 310}}, 0, 1, 2.0f / 3},
    {"half its hits from the parent", {{11, 50, 300}, {15, 50, 310}, {16, 9, 1}, {17, 9, 1}}, 0, 0.5f, 2.0f / 3},
    {"a TDC differing is another hit: purity 0 still beats no parent", {{11, 50, 301}}, 0, 0, 0},
    {"spanning a slice without either end plane in it", {{38, 1, 1}, {50, 1, 1}}, -5, -1, -5},
    {"first plane inside a slice's span", {{44, 1, 1}, {50, 1, 1}}, 2, 0, 0},
  };
  for (const Case& c : cases) {
    const murem::ParentResult r = murem::MatchToParent(Slice(c.mr), full, eventKeys, eventPlanes);
    EXPECT_EQ(r.index, c.index) << c.what;
    EXPECT_FLOAT_EQ(r.purity, c.purity) << c.what;
    EXPECT_FLOAT_EQ(r.efficiency, c.efficiency) << c.what;
  }
}

// Copies out all samples, so that one comparison checks their number as well as their values.
std::vector<int16_t> Samples(const rawdata::RawDigit& d)
{
  std::vector<int16_t> s;
  for (uint32_t i = 0; i < d.NADC(); ++i) s.push_back(d.ADC(i));
  return s;
}

TEST(MergeDigits, ElectronDigitsIntoTheirChannel)
{
  using rawdata::RawDigit;
  struct Case {
    const char* what;
    std::vector<RawDigit> mains, electrons;
    std::vector<std::pair<uint32_t, std::vector<int16_t>>> expect;  // channel, samples, in order
  };
  // Two electron digits give 200 + 100 + 300 = 600, three times the original, so 150 becomes 450.
  // A main sample of 0 offers no ratio, so the later samples stay. In the last case 40000 is
  // capped at 32767, but the third sample is 10 x 4/3 = 13 after truncation, so the factor comes
  // from the sum before the cap; the capped one would give 10.
  const std::vector<Case> cases = {
    {"no electron digits", {RawDigit(1, 0, {10, 20, 30}, 0), RawDigit(2, 0, {5}, 0)}, {},
     {{1, {10, 20, 30}}, {2, {5}}}},
    {"200/150/100 + 100 with r = 1.5", {RawDigit(1, 0, {200, 150, 100}, 0)}, {RawDigit(1, 0, {100}, 0)},
     {{1, {300, 225, 150}}}},
    {"two electron digits into the first main digit; the second main digit unchanged",
     {RawDigit(1, 0, {200, 150, 100}, 0), RawDigit(1, 0, {200, 150, 100}, 5)},
     {RawDigit(1, 0, {100}, 0), RawDigit(1, 0, {300}, 0)},
     {{1, {600, 450, 300}}, {1, {200, 150, 100}}}},
    {"sample 0 of 0 takes the electron's and keeps samples 1 and 2", {RawDigit(1, 0, {0, 40, 30}, 0)},
     {RawDigit(1, 0, {70}, 0)}, {{1, {70, 40, 30}}}},
    {"an electron digit without a main digit follows them", {RawDigit(1, 0, {10}, 0)},
     {RawDigit(9, 0, {70, 3}, 0)}, {{1, {10}}, {9, {70, 3}}}},
    {"a one-sample main digit stays one sample", {RawDigit(1, 0, {100}, 0)}, {RawDigit(1, 0, {50}, 0)},
     {{1, {150}}}},
    {"the sum saturates", {RawDigit(1, 0, {30000, 30000, 10}, 0)}, {RawDigit(1, 0, {10000}, 0)},
     {{1, {32767, 32767, 13}}}},
  };
  for (const Case& c : cases) {
    const std::vector<RawDigit> out = murem::MergeDigitLists(c.mains, c.electrons);
    // Has to stop the test on a mismatch, since the loop below indexes the expected list by output
    // position.
    ASSERT_EQ(out.size(), c.expect.size()) << c.what;
    for (std::size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(out[i].Channel(), c.expect[i].first) << c.what << ", digit " << i;
      EXPECT_EQ(Samples(out[i]), c.expect[i].second) << c.what << ", digit " << i;
    }
  }
}

}  // namespace
