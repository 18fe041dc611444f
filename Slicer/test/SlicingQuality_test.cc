// The slicing-quality figures on hand-made truth tables.
#include "Slicer/func/SlicingQuality.h"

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
            "  interaction-free slices per spill  0.000\n");
  q.AddSpill({{true, {}}}, 0, 0);
  EXPECT_EQ(q.Figures().spills, 1u);
  EXPECT_EQ(q.Figures().interactions, 0u);
}

}  // namespace
