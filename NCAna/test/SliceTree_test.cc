// The shared tree values: branch declarations with their leaf lists, and the caps that keep
// every list inside its array.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "NCAna/SliceTree.h"
#include "TBranch.h"
#include "TTree.h"

namespace {

TEST(SliceTree, DeclaredLeafLists)
{
  auto tree = std::make_unique<TTree>("t", "t");
  auto values = std::make_unique<ncs::SliceTree>();
  // A bracketed count in a leaf list ties an array's length to another branch, so Xcell holds
  // goodcells entries.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"goodcells", "goodcells/I"},          {"Xcell", "Xcell[goodcells]/F"},
      {"inXVIEW", "inXVIEW[goodcells]/I"},   {"PlaneEnergy", "PlaneEnergy[Nplanes]/F"},
      {"KtrackNplanes", "KtrackNplanes/I"},  {"prong1E", "prong1E[prong1Ncell]/F"},
      {"prong2DInXView", "prong2DInXView[Nprongs2D]/I"}, {"Eiso_10", "Eiso_10/F"},
  };
  for (const auto& [name, leaf] : cases) {
    values->Declare(*tree, name);
    TBranch* b = tree->GetBranch(name.c_str());
    ASSERT_NE(b, nullptr) << name;
    EXPECT_EQ(std::string(b->GetTitle()), leaf);
    EXPECT_EQ(b->GetBasketSize(), 32000);
  }
  // The slice tree's float extent keeps the branch name.
  auto t2 = std::make_unique<TTree>("u", "u");
  // The type suffix picks the leaf type but stays out of the branch name. A second tree is needed
  // because the first already has an integer KtrackNplanes.
  values->Declare(*t2, "KtrackNplanes/F");
  EXPECT_EQ(std::string(t2->GetBranch("KtrackNplanes")->GetTitle()), "KtrackNplanes/F");
  for (const char* bad : {"nonsense", "Eiso_11", "Eiso_0"}) EXPECT_THROW(values->Declare(*tree, bad), std::logic_error) << bad;
}

TEST(SliceTree, ListsAreCappedToTheirArrays)
{
  auto t = std::make_unique<ncs::SliceTree>();
  rvp::RvpSlice s;
  // 305 hits, two per plane, fill planes 0 to 151 and leave one hit in plane 152. That is 153
  // planes, so both the 300-hit and the 140-plane caps are passed.
  for (unsigned int i = 0; i < 305; ++i) {
    rvp::RvpHit h;
    h.plane = i / 2;
    h.gev = 0.001f;
    h.x = float(i);
    s.hits.push_back(h);
  }
  s.nCells = 305;
  s.nPlanes = 153;
  rvp::RvpProng p;
  p.nCells = 320;
  p.hits = std::vector<rvp::RvpHit>(s.hits.begin(), s.hits.end());
  p.hits.resize(320, s.hits[0]);
  // Only the prong's copy of hit 1 loses its calibration; the slice's own hit keeps it, so the
  // energy sums of the slice are unaffected.
  p.hits[1].calibrated = false;
  p.dir[2] = 1;
  s.prongs = std::vector<rvp::RvpProng>(25, p);
  s.hasVertex = true;
  const auto v = rvp::ComputeSliceVariables(s);
  t->FillHitList(s, {});
  t->FillProfile(v);
  t->FillProngs3D(s, v, true);
  EXPECT_EQ(t->goodcells, 300);
  EXPECT_EQ(t->Xcell[299], 299);
  EXPECT_EQ(t->Nplanes, 140);
  // The best 20 planes hold 40 hits, giving 40/305 = 0.131. A total over just the 140 stored
  // planes would give 40/280 = 0.143 and fail.
  EXPECT_NEAR(t->Efrac_20planes, 40 * 0.001 / (305 * 0.001), 1e-5);  // fractions from the whole profile
  EXPECT_EQ(t->Nprongs, 20);
  EXPECT_EQ(t->prong1Ncell, 300);
  EXPECT_EQ(t->prong2Ncell, 300);
  // The uncalibrated hit keeps its slot, so index 2 still holds the hit with x = 2.
  EXPECT_EQ(t->prong1X[1], -999);  // an uncalibrated hit of the leading prong's list
  EXPECT_EQ(t->prong1E[1], 0);
  EXPECT_EQ(t->prong1X[2], 2);

  // Without tracks every longest-track value is 0.
  t->FillSlice(s, v);
  t->FillLongestTrack({}, -1);
  EXPECT_EQ(t->KtrackLength, 0);
  EXPECT_EQ(t->KtrackNcells_ratio, 0);
  EXPECT_EQ(t->KtrackEnergy_ratio, 0);
}

}  // namespace
