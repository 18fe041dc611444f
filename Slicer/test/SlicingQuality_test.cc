// The slicing-quality figures on hand-made truth tables.
#include "Slicer/func/SlicingQuality.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

using slicer::SliceTruthCell;
using slicer::SliceTruthRow;

// A cell of an interaction of total energy `total` of which `share` lies in the slice, and the
// slice's purity for it.
SliceTruthCell Cell(double share, double purity, double total = 1.0) { return {share, purity, share * total, total}; }

TEST(SlicingQuality, FiguresOfOneSpill)
{
  // Interactions: 0 well sliced; 1 split 60/30 with 10% in noise; 2 below 0.1 GeV (not counted);
  // 3 entirely in the noise slice. Slice 3 holds no interaction energy.
  const std::vector<SliceTruthRow> table = {
      {true, {Cell(0, 0), Cell(0.1, 0.5), Cell(0, 0, 0.05), Cell(1, 0.5, 0.5)}},
      {false, {Cell(0.95, 0.97), Cell(0, 0), Cell(0, 0, 0.05), Cell(0, 0, 0.5)}},
      {false, {Cell(0.05, 0.03), Cell(0.6, 1.0), Cell(0, 0, 0.05), Cell(0, 0, 0.5)}},
      {false, {Cell(0, 0), Cell(0, 0), Cell(0, 0, 0.05), Cell(0, 0, 0.5)}},
      {false, {Cell(0, 0), Cell(0.3, 1.0), Cell(1, 1, 0.05), Cell(0, 0, 0.5)}},
  };
  slicer::SlicingQuality q;
  q.AddSpill(table, 40, 38);
  const auto f = q.Figures();
  EXPECT_EQ(f.spills, 1u);
  EXPECT_EQ(f.interactions, 3u);
  EXPECT_DOUBLE_EQ(f.meanCompleteness, (0.95 + 0.6 + 0) / 3);
  EXPECT_DOUBLE_EQ(f.medianCompleteness, 0.6);
  EXPECT_DOUBLE_EQ(f.meanPurity, (0.97 + 1.0 + 0) / 3);
  EXPECT_DOUBLE_EQ(f.medianPurity, 0.97);
  EXPECT_DOUBLE_EQ(f.wellSliced, 1.0 / 3);
  EXPECT_DOUBLE_EQ(f.split, 1.0 / 3);
  EXPECT_DOUBLE_EQ(f.energyInNoiseSlice, (0.1 + 0.5) / 2.5);
  EXPECT_DOUBLE_EQ(f.noiseHitsInNoiseSlice, 38.0 / 40);
  EXPECT_DOUBLE_EQ(f.emptySlicesPerSpill, 1.0);
}

TEST(SlicingQuality, TiesGoToTheEarlierSlice)
{
  const std::vector<SliceTruthRow> table = {
      {true, {Cell(0, 0)}}, {false, {Cell(0.5, 0.8)}}, {false, {Cell(0.5, 0.4)}}};
  slicer::SlicingQuality q;
  q.AddSpill(table, 0, 0);
  const auto f = q.Figures();
  EXPECT_DOUBLE_EQ(f.meanPurity, 0.8);
  EXPECT_DOUBLE_EQ(f.split, 1.0);
  EXPECT_DOUBLE_EQ(f.noiseHitsInNoiseSlice, 0) << "no noise hits: 0, not a division by zero";
}

TEST(SlicingQuality, EmptyJobGivesZeros)
{
  slicer::SlicingQuality q;
  EXPECT_EQ(slicer::SlicingQuality::Format(q.Figures(), "slicer"),
            "Slicing quality (slicer): 0 spills, 0 interactions\n"
            "  completeness                       mean 0.000  median 0.000\n"
            "  purity                             mean 0.000  median 0.000\n"
            "  well sliced (both >= 0.9)          0.000\n"
            "  split (second slice >= 10%)        0.000\n"
            "  interaction energy in noise slice  0.000\n"
            "  noise hits in the noise slice      0.000\n"
            "  interaction-free slices per spill  0.000\n"
            "  purity, noise hits counted         mean 0.000  median 0.000\n"
            "  ending in the noise slice          0.000 (0)\n");
  q.AddSpill({{true, {}}}, 0, 0);
  EXPECT_EQ(q.Figures().spills, 1u);
  EXPECT_EQ(q.Figures().interactions, 0u);
  // No interaction, no figure: every target is missed, also the upper bound on the lost fraction.
  for (const auto& v : slicer::SlicingQuality::JudgeTargets(q.Figures(), "slicer")) {
    EXPECT_TRUE(v.failed) << v.line;
    EXPECT_NE(v.line.find("no figure"), std::string::npos) << v.line;
  }
}

// A slice of `hits` hits, `own` of them holding energy of the interaction (the rest noise hits).
SliceTruthRow Slice(bool noise, double share, double energyTotal, unsigned int own, unsigned int hits)
{
  SliceTruthCell c{share, 1.0, share * energyTotal, energyTotal, own};
  return {noise, {c}, hits};
}

TEST(SlicingQuality, PurityCountsNoiseHitsAndInteractionsEndInTheNoiseSliceWhenItHoldsMost)
{
  struct Case {
    const char* what;
    std::vector<SliceTruthRow> table;
    double purityWithNoise, noiseSliceGeV;
    unsigned int lost;
  };
  const Case cases[] = {
      {"clean slice", {Slice(true, 0, 2, 0, 500), Slice(false, 1, 2, 100, 100)}, 1.0, 0, 0},
      {"a fifth noise hits", {Slice(true, 0, 2, 0, 500), Slice(false, 1, 2, 80, 100)}, 0.8, 0, 0},
      {"a fifth in the noise slice", {Slice(true, 0.2, 2, 5, 500), Slice(false, 0.8, 2, 90, 90)}, 1.0, 0.4, 0},
      {"more in noise than in its slice", {Slice(true, 0.6, 2, 9, 500), Slice(false, 0.4, 2, 9, 9)}, 1.0, 1.2, 1},
      {"no slice holds any", {Slice(true, 1, 0.3, 9, 500), Slice(false, 0, 0.3, 0, 9)}, 0.0, 0.3, 1},
      {"hit count unknown", {Slice(true, 0, 2, 0, 0), Slice(false, 1, 2, 0, 0)}, 0.0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    slicer::SlicingQuality q;
    q.AddSpill(c.table, 0, 0);
    ASSERT_EQ(q.Interactions().size(), 1u);
    EXPECT_DOUBLE_EQ(q.Interactions()[0].purityWithNoise, c.purityWithNoise);
    EXPECT_NEAR(q.Interactions()[0].noiseSliceGeV, c.noiseSliceGeV, 1e-12);
    if (c.purityWithNoise > 0) {
      EXPECT_DOUBLE_EQ(q.Interactions()[0].purity, 1.0) << "the energy purity does not see noise hits";
    }
    EXPECT_EQ(q.Figures().lostToNoise, c.lost);
  }
}

TEST(SlicingQuality, TargetsJudgedWithTheirErrors)
{
  // 100 interactions: completeness 1 for 87, 0.5 for 10 and 0.3 for 3 (those 0.7 in noise),
  // purity with noise 0.97.
  slicer::SlicingQuality q;
  for (int i = 0; i < 100; ++i) {
    const double share = i < 87 ? 1.0 : i < 97 ? 0.5 : 0.3;
    q.AddSpill({Slice(true, i < 97 ? 0 : 0.7, 2, 1, 500), Slice(false, share, 2, 97, 100)}, 0, 0);
  }
  const auto f = q.Figures();
  EXPECT_DOUBLE_EQ(f.medianCompleteness, 1.0);
  EXPECT_DOUBLE_EQ(f.medianPurityWithNoise, 0.97);
  EXPECT_EQ(f.lostToNoise, 3u);
  EXPECT_NEAR(f.lostToNoiseError, std::sqrt(0.03 * 0.97 / 100), 1e-12);
  const auto v = slicer::SlicingQuality::JudgeTargets(f, "slicer");
  ASSERT_EQ(v.size(), 3u);
  EXPECT_TRUE(v[0].met) << v[0].line;
  EXPECT_TRUE(v[1].met) << v[1].line;
  // 0.03 against <= 0.02 with error 0.017: missed, but within 2 sigma.
  EXPECT_FALSE(v[2].met);
  EXPECT_FALSE(v[2].failed) << v[2].line;
  EXPECT_NE(v[2].line.find("slicing (slicer) interactions ending in the noise slice: 0.030"), std::string::npos)
      << v[2].line;
}

}  // namespace
