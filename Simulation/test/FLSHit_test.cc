// Energy deposits: averages, sums, accessors at the ends, the consistency check and the print.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <stdexcept>

#include "Simulation/FLSHit.h"

namespace {

/// A hit through points along x with the given times and energies (y, z fixed at 1, 2).
sim::FLSHit Along(std::vector<float> xs, std::vector<double> ts, std::vector<float> es, geo::CellUniqueId id = 5)
{
  sim::FLSHit h;
  h.SetCellUniqueId(id);
  for (std::size_t i = 0; i < xs.size(); ++i) h.AddPos(xs[i], 1, 2, ts[i], es[i]);
  for (std::size_t i = 1; i < xs.size(); ++i) {
    h.AddEdep(0.1f * i);
    h.AddEdepBirks(0.05f * i);
  }
  return h;
}

}  // namespace

TEST(FLSHit, PathLengthWeightedAverages)
{
  const sim::FLSHit h = Along({0, 1, 3}, {1, 2, 3}, {3, 2, 1});
  EXPECT_FLOAT_EQ(h.GetTotalPathLength(), 3);
  EXPECT_FLOAT_EQ(h.GetXAverage(0), 0.5f);
  EXPECT_FLOAT_EQ(h.GetXAverage(1), 2);
  EXPECT_FLOAT_EQ(h.GetXAverage(), 1.5f);
  EXPECT_FLOAT_EQ(h.GetYAverage(), 1);
  EXPECT_FLOAT_EQ(h.GetEnergyLoss(0), 1);
  EXPECT_FLOAT_EQ(h.GetTotalEnergyLoss(), 2);
  // No length, or no step: 0/0.
  EXPECT_TRUE(std::isnan(Along({4, 4}, {1, 2}, {2, 1}).GetXAverage()));
  EXPECT_TRUE(std::isnan(sim::FLSHit().GetXAverage()));
}

TEST(FLSHit, SumsAndEnds)
{
  sim::FLSHit h;
  for (float e : {0.1f, 0.2f, 0.3f}) h.AddEdep(e);
  EXPECT_EQ(h.GetEdep(), static_cast<float>(double(0.1f) + double(0.2f) + double(0.3f)));
  EXPECT_EQ(h.GetExitX(), 0);
  EXPECT_EQ(h.GetExitT(), 0);
  EXPECT_THROW(h.GetEntryX(), std::out_of_range);
  EXPECT_THROW(h.GetX(0), std::out_of_range);
  std::ostringstream o;
  EXPECT_THROW(o << h, std::out_of_range);
  const sim::FLSHit g = Along({0, 1, 3}, {1, 2, 3.5}, {3, 2, 1});
  EXPECT_EQ(g.GetEntryX(), 0);
  EXPECT_EQ(g.GetExitX(), 3);
  EXPECT_EQ(g.GetExitT(), 3.5f);
  EXPECT_EQ(g.GetNPoints(), 3);
  EXPECT_EQ(g.GetNSteps(), 2);
}

TEST(FLSHit, ClearKeepsTheCellIdentifier)
{
  sim::FLSHit h = Along({0, 1}, {1, 2}, {2, 1}, 77);
  h.SetPlane(3);
  h.SetTrackId(9);
  h.SetPDG(13);
  h.Clear();
  EXPECT_EQ(h.GetCellUniqueId(), 77u);
  EXPECT_EQ(h.GetPlaneID(), 0);
  EXPECT_EQ(h.GetTrackID(), 0);
  EXPECT_EQ(h.GetPDG(), 0);
  EXPECT_EQ(h.GetNPoints(), 0);
  EXPECT_EQ(h.GetNSteps(), 0);
}

TEST(FLSHit, OrderAndEqualityByCellAndEntryTime)
{
  const sim::FLSHit a = Along({0, 1}, {5, 6}, {2, 1});
  const sim::FLSHit b = Along({0, 1}, {7, 8}, {2, 1});
  sim::FLSHit c = Along({3, 4}, {5, 9}, {9, 1});
  c.AddEdep(5);
  EXPECT_TRUE(a < b);
  EXPECT_FALSE(b < a);
  EXPECT_TRUE(a == c);
  EXPECT_FALSE(a == b);
  EXPECT_TRUE(a < Along({0, 1}, {1, 2}, {2, 1}, 6));
}

struct ReasonableCase {
  const char* name;
  sim::FLSHit hit;
  bool ok;
  const char* text;
};

class Reasonable : public testing::TestWithParam<ReasonableCase> {};

TEST_P(Reasonable, ResultAndMessages)
{
  const ReasonableCase& c = GetParam();
  std::ostringstream os;
  EXPECT_EQ(c.hit.IsFLSHitReasonable(true, os), c.ok);
  EXPECT_EQ(os.str(), c.text);
  std::ostringstream quiet;
  EXPECT_EQ(c.hit.IsFLSHitReasonable(false, quiet), c.ok);
  EXPECT_EQ(quiet.str(), "");
}

namespace {
sim::FLSHit Unordered()
{
  sim::FLSHit h = Along({0, 1, 2}, {3, 2, 4}, {1, 2, 0});
  h.fY.push_back(0);
  h.fVectorEdepBirks.push_back(0);
  return h;
}
}  // namespace

INSTANTIATE_TEST_SUITE_P(
  Cases, Reasonable,
  testing::Values(
    ReasonableCase{"default", sim::FLSHit(), false,
                   "Vector fX is empty\nVector fY is empty\nVector fZ is empty\nVector fT is empty\n"
                   "Vector fEnergy is empty\nVector fVectorEdep is empty\nVector fVectorEdepBirks is empty\n"
                   "Vector fX should have one more entry than fVectorEdep, but they have sizes 0 0 respectively.\n"
                   "fID is zero\n"},
    ReasonableCase{"good", Along({0, 1, 3}, {1, 2, 3}, {3, 2, 1}), true, ""},
    ReasonableCase{"repeatedTime", Along({0, 1, 3}, {1, 2, 2}, {3, 3, 1}), true, ""},
    ReasonableCase{"oneStep", Along({0, 1}, {1, 2}, {3, 2}), false,
                   "Vector fVectorEdep is empty\nVector fVectorEdepBirks is empty\n"},
    ReasonableCase{"everythingWrong", Unordered(), false,
                   "Vectors fX, fY, fZ, fT, fEnergy should have the same size, but they have sizes 3 4 3 3 3 "
                   "respectively.\nVectors fVectorEdep and fVectorEdepBirks, but they have sizes 2 3 respectively.\n"
                   "Vector fT did not increase monotonically\nVector fEnergy did not decrease monotonically\n"},
    ReasonableCase{"zeroId", Along({0, 1, 3}, {1, 2, 3}, {3, 2, 1}, 0), false, "fID is zero\n"}),
  [](const testing::TestParamInfo<ReasonableCase>& i) { return std::string(i.param.name); });

TEST(FLSHit, PrintText)
{
  sim::FLSHit h = Along({0, 1, 3}, {1, 2, 3.25}, {3, 2, 1}, 123456);
  h.SetPlane(4);
  h.SetCell(17);
  h.SetTrackId(8);
  std::ostringstream o;
  o << h;
  EXPECT_EQ(o.str(), " CellUniqueId     123456 Entry (x,y,z): (0.00,1.00,2.00) Entry E:  3.00 Exit (x,y,z): "
                     "(3.00,1.00,2.00) Exit E:  1.00 Entry Time:  1.00 Exit Time:  3.25 E deposited:  0.30 "
                     "E Birks Weight:  0.15 Plane,Cell: 4,17 Track ID:     8");
}

TEST(FLSHitDeathTest, StepIndicesAreChecked)
{
  const sim::FLSHit h = Along({0, 1, 3}, {1, 2, 3}, {3, 2, 1});
  EXPECT_DEATH(h.GetPathLength(2), "step >= 0");
  EXPECT_DEATH(h.GetEnergyLoss(-1), "step >= 0");
  EXPECT_DEATH(h.GetEdep(2), "step < GetNSteps\\(\\)");
  EXPECT_DEATH(h.GetXAverage(2), "step \\+ 1 < ");
}
