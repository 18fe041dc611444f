// Matrices, boxes, materials and navigation of the geometry manager, on geometries built in code.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "TGeoBBox.h"
#include "TGeoElement.h"
#include "TGeoManager.h"
#include "TGeoMaterial.h"
#include "TGeoMatrix.h"
#include "TGeoMedium.h"
#include "TGeoNavigator.h"
#include "TGeoNode.h"
#include "TGeoVolume.h"

namespace {

// Checks rotations, translations, boxes, materials and navigation against values worked out by
// hand. The first tests build their objects on the stack; the later ones share the SmallGeometry
// fixture, whose SetUp builds a closed geometry for each test and whose TearDown deletes its
// manager. A navigation test locates a point or starts a ray, then compares the path, step length
// or normal reported. The order of calls inside such a test matters, because a check reads the
// state that the calls before it left. ExpectVec compares vectors component by component.
void ExpectVec(const Double_t* got, std::initializer_list<double> want, double tol = 1e-12) {
  int i = 0;
  // The index moves on inside the macro's argument, before the message is built, so i - 1 names
  // the component just compared.
  for (double w : want) EXPECT_NEAR(got[i++], w, tol) << "component " << i - 1;
}

TEST(TGeoMatrix, EulerAnglesFollowTheZXZConvention) {
  // phi about z, then theta about the new x, then psi about the new z: R = Rz(phi) Rx(theta) Rz(psi).
  TGeoRotation rot("r", 90, 90, 0);
  // With phi = theta = 90 and psi = 0, x is untouched by the theta turn and goes to y; y goes to
  // z, which the phi turn leaves alone; z goes to -y and then to x.
  const Double_t ex[3] = {1, 0, 0}, ey[3] = {0, 1, 0}, ez[3] = {0, 0, 1};
  Double_t out[3];
  rot.LocalToMaster(ex, out);
  ExpectVec(out, {0, 1, 0});
  rot.LocalToMaster(ey, out);
  ExpectVec(out, {0, 0, 1});
  rot.LocalToMaster(ez, out);
  ExpectVec(out, {1, 0, 0});
  EXPECT_STREQ(rot.GetName(), "r");
  TGeoRotation unnamed;
  EXPECT_STREQ(unnamed.GetName(), "");
  EXPECT_TRUE(unnamed.IsIdentity());
}

TEST(TGeoMatrix, ProductsComposeInTheDocumentedOrder) {
  TGeoRotation rot("r", 90, 0, 0);  // z by 90 degrees
  TGeoTranslation tr(1, 2, 3);
  TGeoHMatrix m(tr);
  m.Multiply(&rot);  // rotate first, then translate
  // Turning (1, 0, 0) by 90 degrees about z gives (0, 1, 0), and adding (1, 2, 3) gives (1, 3, 3).
  // Translating first would give (-2, 2, 3), so the check tells the two orders apart.
  const Double_t p[3] = {1, 0, 0};
  Double_t out[3];
  m.LocalToMaster(p, out);
  ExpectVec(out, {1, 3, 3});
  TGeoHMatrix left(rot);
  left.MultiplyLeft(&tr);  // same product built from the other side
  left.LocalToMaster(p, out);
  ExpectVec(out, {1, 3, 3});
  Double_t back[3];
  // out still holds the image (1, 3, 3) here, so the inverse has to bring it back to p.
  m.Inverse().LocalToMaster(out, back);
  ExpectVec(back, {1, 0, 0});
  TGeoCombiTrans combi(tr, rot);
  // The temporary vector lives until the end of the full expression, so its data stays valid
  // during the call.
  combi.MasterToLocal(std::vector<Double_t>{1, 3, 3}.data(), out);
  ExpectVec(out, {1, 0, 0});
  EXPECT_FALSE(TGeoHMatrix().IsRotation());
  EXPECT_TRUE(gGeoIdentity->IsIdentity());
}

TEST(TGeoBBox, RangesContainmentAndDistances) {
  Double_t origin[3] = {1, 0, 0};
  // The sizes are half-lengths about the origin: x runs from 1 - 2 = -1 to 1 + 2 = 3, and the
  // volume is 8 * 2 * 3 * 4 = 192.
  TGeoBBox box("b", 2, 3, 4, origin);
  Double_t lo, hi;
  EXPECT_DOUBLE_EQ(box.GetAxisRange(1, lo, hi), 4);
  EXPECT_DOUBLE_EQ(lo, -1);
  EXPECT_DOUBLE_EQ(hi, 3);
  EXPECT_DOUBLE_EQ(box.GetAxisRange(4, lo, hi), 0);
  EXPECT_DOUBLE_EQ(box.Capacity(), 192);
  // This is a corner, so it lies on three faces at once: x = 1 + 2, y = 3 and z = -4.
  const Double_t face[3] = {3, 3, -4};
  EXPECT_TRUE(box.Contains(face)) << "faces belong to the box";
  const Double_t out[3] = {3.0000001, 0, 0};
  EXPECT_FALSE(box.Contains(out));
  const Double_t centre[3] = {1, 0, 0}, dirx[3] = {1, 0, 0};
  EXPECT_DOUBLE_EQ(box.DistFromInside(centre, dirx), 2);
  const Double_t before[3] = {-5, 0, 0};
  // The near face stands at x = -1, so the way from x = -5 is 4.
  EXPECT_DOUBLE_EQ(box.DistFromOutside(before, dirx), 4);
  // The ray runs parallel to x at y = 10, outside the box's -3 to 3, so it can never hit; Big() is
  // the answer for that.
  const Double_t miss[3] = {-5, 10, 0};
  EXPECT_EQ(box.DistFromOutside(miss, dirx), TGeoShape::Big());
}

TEST(TGeoMaterial, RadiationAndInteractionLengthsFromComposition) {
  // Iron: X0 = 13.84 g/cm2, so 1.757 cm at 7.874 g/cm3 (particle data tables).
  TGeoMaterial iron("Iron", 55.845, 26, 7.874);
  EXPECT_NEAR(iron.GetRadLen(), 1.757, 0.01);
  // 35 * A^(1/3) g/cm2 divided by the density: 35 * 3.822 / 7.874, about 17.0 cm.
  EXPECT_NEAR(iron.GetIntLen(), 35 * std::cbrt(55.845) / 7.874, 1e-9);
  EXPECT_FALSE(iron.IsMixture());
  // Water by mass: X0 = 36.08 g/cm2.
  TGeoElement h("Hydrogen", "H", 1, 1.00794), o("Oxygen", "O", 8, 15.9994);
  TGeoMixture water("Water", 2, 1.0);
  // The weights go in as masses per molecule, 2.016 and 15.999, not as fractions. Once the derived
  // quantities are computed the fractions must add up to 1, here about 0.112 and 0.888.
  water.AddElement(&h, 2 * 1.00794);
  water.AddElement(&o, 15.9994);
  water.ComputeDerivedQuantities();
  EXPECT_TRUE(water.IsMixture());
  ASSERT_EQ(water.GetNelements(), 2);
  EXPECT_NEAR(water.GetWmixt()[0] + water.GetWmixt()[1], 1., 1e-12);
  // At density 1.0 a length in cm and one in g/cm2 are the same number.
  EXPECT_NEAR(water.GetRadLen(), 36.08, 0.2);
  EXPECT_NEAR(water.GetMeanExcitationEnergy(), 75, 8);
  // Elements are compared by address, and an index equal to the element count gives nullptr.
  EXPECT_EQ(water.GetElement(1), &o);
  EXPECT_EQ(water.GetElement(2), nullptr);
}

// A world (20 cm cube) holding a box "vSlab" at z = +5 that holds two cells side by side, the
// second placed turned by 90 degrees about z; and a second slab overlapping the first at its face z = 6.
class SmallGeometry : public ::testing::Test {
 protected:
  // Builds from the inside out: materials before the media that use them, shapes and media before
  // volumes, volumes before placements. Both slab placements use the same volume, so each shows
  // the same two cells.
  void SetUp() override {
    geom = new TGeoManager("small", "");
    auto* el = new TGeoElement("Carbon", "C", 6, 12.011);
    geom->AddElement(el);
    auto* air = new TGeoMaterial("Air", 14.6, 7.3, 0.0012);
    auto* scint = new TGeoMaterial("Scintillator", 12.011, 6, 1.0);
    geom->AddMaterial(air);
    geom->AddMaterial(scint);
    auto* mAir = new TGeoMedium("Air", 1, air);
    auto* mScint = new TGeoMedium("Scintillator", 2, scint);
    geom->AddMedium(mAir);
    geom->AddMedium(mScint);
    auto* sWorld = new TGeoBBox("sWorld", 10, 10, 10);
    // Sizes are half-lengths, so the slab is 8 x 8 x 2 cm and the cell 2 x 3 x 1 cm.
    auto* sSlab = new TGeoBBox("sSlab", 4, 4, 1);
    auto* sCell = new TGeoBBox("sCell", 1, 1.5, 0.5);
    for (TGeoShape* s : std::vector<TGeoShape*>{sWorld, sSlab, sCell}) geom->AddShape(s);
    world = new TGeoVolume("vWorld", sWorld, mAir);
    slab = new TGeoVolume("vSlab", sSlab, mAir);
    cell = new TGeoVolume("vCell", sCell, mScint);
    for (TGeoVolume* v : {world, slab, cell}) geom->AddVolume(v);
    TGeoTranslation left(-2, 0, 0);
    // The second argument is the copy number, which becomes the suffix in names and paths
    // (vCell_0). It is separate from the index GetNode takes: slab copy 3 is node 0 of the world.
    slab->AddNode(cell, 0, &left);
    TGeoRotation quarter("q", 90, 0, 0);  // local x -> y: the second cell stands upright
    TGeoCombiTrans right(TGeoTranslation(2, 0, 0), quarter);
    slab->AddNode(cell, 1, &right);
    TGeoTranslation z5(0, 0, 5), z7(0, 0, 7);
    // The slab is 1 cm thick either way, so copy 3 fills z = 4 to 6 and copy 4 fills z = 6 to 8.
    world->AddNode(slab, 3, &z5);
    world->AddNode(slab, 4, &z7);  // touches slab 3 at z = 6
    geom->SetTopVolume(world);
    // A fatal failure here keeps gtest from running the test body, while TearDown still runs.
    ASSERT_TRUE(geom->CloseGeometry());
    nav = geom->GetCurrentNavigator();
  }
  void TearDown() override { delete geom; }

  TGeoManager* geom = nullptr;
  TGeoNavigator* nav = nullptr;
  TGeoVolume *world = nullptr, *slab = nullptr, *cell = nullptr;
};

struct LocateCase {
  const char* what;
  double x, y, z;
  const char* path;
};

TEST_F(SmallGeometry, FindNodeReturnsTheDeepestNodeWithDaughtersAndFirstSiblingFirst) {
  // In slab 3 the left cell spans x = -3 to -1 and y = -1.5 to 1.5; the turned one spans x = 0.5
  // to 3.5 and y = -1 to 1. The points (3.4, 0.5) and (2, 1.2) would each give the opposite answer
  // if the turn were ignored.
  const LocateCase cases[] = {
      {"world air", 0, 9, 0, "/vWorld_1"},
      {"slab air", 0, 3.5, 5, "/vWorld_1/vSlab_3"},
      {"left cell centre", -2, 0, 5, "/vWorld_1/vSlab_3/vCell_0"},
      {"left cell face is inside", -1, 0, 5, "/vWorld_1/vSlab_3/vCell_0"},
      {"rotated cell spans x 2 +- 1.5", 3.4, 0.5, 5, "/vWorld_1/vSlab_3/vCell_1"},
      {"rotated cell is 2 wide in y", 2, 1.2, 5, "/vWorld_1/vSlab_3"},
      {"shared face goes to the first slab", 0, 3.5, 6, "/vWorld_1/vSlab_3"},
      {"second slab", 0, 3.5, 6.5, "/vWorld_1/vSlab_4"},
      {"world face", 10, 10, 10, "/vWorld_1"},
  };
  for (const auto& c : cases) {
    geom->FindNode(c.x, c.y, c.z);
    EXPECT_STREQ(geom->GetPath(), c.path) << c.what;
    EXPECT_FALSE(geom->IsOutside()) << c.what;
  }
  // z = 10.5 lies beyond the world's half-length of 10. The current node then stays at the top
  // node, so IsOutside is what tells this from a point in the world's air.
  geom->FindNode(0, 0, 10.5);
  EXPECT_TRUE(geom->IsOutside());
  EXPECT_EQ(geom->GetCurrentNode(), geom->GetTopNode());
}

TEST_F(SmallGeometry, StepsCrossEveryBoundaryAlongALine) {
  // Along +z through x = -2: world, slab 3, its cell, slab 3, slab 4, its cell, slab 4, world.
  geom->InitTrack(-2, 0, -9, 0, 0, 1);
  std::vector<std::pair<std::string, double>> seen;
  // Eight steps are expected; the limit of 20 ends the loop should the track stop advancing.
  for (int i = 0; i < 20 && !geom->IsOutside(); ++i) {
    const std::string path = geom->GetPath();
    geom->FindNextBoundary();
    seen.emplace_back(path, geom->GetStep());
    geom->Step();
  }
  const std::vector<std::pair<std::string, double>> want = {
      {"/vWorld_1", 13},
      {"/vWorld_1/vSlab_3", 0.5},
      {"/vWorld_1/vSlab_3/vCell_0", 1},
      {"/vWorld_1/vSlab_3", 0.5},
      {"/vWorld_1/vSlab_4", 0.5},
      {"/vWorld_1/vSlab_4/vCell_0", 1},
      {"/vWorld_1/vSlab_4", 0.5},
      {"/vWorld_1", 2},
  };
  // Must be fatal, because the loop below indexes both vectors up to want.size().
  ASSERT_EQ(seen.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(seen[i].first, want[i].first) << i;
    EXPECT_NEAR(seen[i].second, want[i].second, 2e-9) << i;
  }
  EXPECT_TRUE(geom->IsOutside());
  geom->FindNextBoundary();
  EXPECT_EQ(geom->GetStep(), TGeoShape::Big()) << "a ray leaving the world never returns";
}

TEST_F(SmallGeometry, BoundaryDistanceIsCappedNormalsFollowTheDirection) {
  geom->InitTrack(-2, 0, 5, 1, 0, 0);
  // The true distance from x = -2 to the cell face at x = -1 is 1, so the limit of 1e-6 decides
  // the step.
  geom->FindNextBoundary(1e-6);
  EXPECT_DOUBLE_EQ(geom->GetStep(), 1e-6);
  geom->FindNextBoundary();
  EXPECT_NEAR(geom->GetStep(), 1, 1e-12);
  ExpectVec(geom->FindNormal(), {1, 0, 0});
  geom->Step();
  EXPECT_STREQ(geom->GetPath(), "/vWorld_1/vSlab_3");
  // Reversing the direction re-enters the cell just left.
  geom->SetCurrentDirection(-1, 0, 0);
  geom->FindNextBoundary();
  EXPECT_LT(geom->GetStep(), 1e-8);
  ExpectVec(geom->FindNormal(), {-1, 0, 0});
  geom->Step();
  EXPECT_STREQ(geom->GetPath(), "/vWorld_1/vSlab_3/vCell_0");
  // Into the rotated cell: its local y face is the world x face.
  geom->InitTrack(0, 0.5, 5, 1, 0, 0);
  geom->FindNextBoundary();
  // From x = 0 the turned cell begins at x = 0.5; without the turn it would begin at x = 1.
  EXPECT_NEAR(geom->GetStep(), 0.5, 1e-12);
  EXPECT_TRUE(geom->IsEntering());
  geom->Step();
  EXPECT_STREQ(geom->GetPath(), "/vWorld_1/vSlab_3/vCell_1");
  EXPECT_STREQ(geom->GetCurrentVolume()->GetMaterial()->GetName(), "Scintillator");
}

TEST_F(SmallGeometry, SameLocationLeavesTheStateAlone) {
  geom->FindNode(-2, 0, 5);
  const Int_t id = geom->GetCurrentNodeId();
  // The point is still in the left cell, which spans x = -3 to -1, y = -1.5 to 1.5 and z = 4.5 to
  // 5.5.
  EXPECT_TRUE(geom->IsSameLocation(-2.5, 1, 5.2));
  EXPECT_FALSE(geom->IsSameLocation(0, 3.5, 5));
  EXPECT_STREQ(geom->GetPath(), "/vWorld_1/vSlab_3/vCell_0");
  EXPECT_EQ(geom->GetCurrentNodeId(), id);
  // With kTRUE the answer is the same, but the navigator moves to the new point, as the path and
  // node id then show.
  EXPECT_FALSE(geom->IsSameLocation(0, 3.5, 5, kTRUE));
  EXPECT_STREQ(geom->GetPath(), "/vWorld_1/vSlab_3");
  EXPECT_NE(geom->GetCurrentNodeId(), id);
}

TEST_F(SmallGeometry, PrivateNavigatorsDoNotDisturbTheCurrentOne) {
  geom->FindNode(-2, 0, 5);
  TGeoNavigator* mine = geom->AddNavigator();
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(geom->GetCurrentNavigator(), nav);
  mine->FindNode(0, 9, 0);
  EXPECT_STREQ(mine->GetPath(), "/vWorld_1");
  EXPECT_STREQ(geom->GetPath(), "/vWorld_1/vSlab_3/vCell_0");
  // The navigator set up at the start has index 0 and the added one index 1. After the switch the
  // manager answers with the state the added one already had.
  EXPECT_TRUE(geom->SetCurrentNavigator(1));
  EXPECT_STREQ(geom->GetPath(), "/vWorld_1");
  EXPECT_FALSE(geom->SetCurrentNavigator(2));
}

TEST_F(SmallGeometry, BoundsInMotherEncloseThePlacedBox) {
  // A box off its frame's centre, turned by 30 degrees about z: the bounds are those of the turned
  // box, cos 30 * 1 + sin 30 * 2 either side of the turned origin in x, sin 30 * 1 + cos 30 * 2 in y.
  Double_t origin[3] = {1, 0, 0};
  TGeoBBox offCentre("sOff", 1, 2, 3, origin);
  TGeoVolume turnedVolume("vOff", &offCentre);
  const TGeoCombiTrans turn(TGeoTranslation(0, 0, 10), TGeoRotation("t", 30, 0, 0));
  const TGeoNode turned(&turnedVolume, world, 0, &turn);
  // With c = 0.866 and s = 0.5 the origin turns to (0.866, 0.5) and the half-widths become 1.866
  // and 2.232, so x runs from -1 to 2.732 and y from -1.732 to 2.732.
  const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
  struct Case {
    const char* what;
    const TGeoNode* node;
    std::array<double, 6> bounds;
  };
  const Case cases[] = {
      {"translated cell", slab->GetNode(0), {-3, -1.5, -0.5, -1, 1.5, 0.5}},
      {"quarter-turned cell: x and y extents swap", slab->GetNode(1), {0.5, -1, -0.5, 3.5, 1, 0.5}},
      {"slab in the world", world->GetNode(0), {-4, -4, 4, 4, 4, 6}},
      {"box off its centre, turned", &turned, {c - (c + 2 * s), s - (s + 2 * c), 7, c + (c + 2 * s), s + (s + 2 * c), 13}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const std::array<double, 6> b = k.node->GetBoundsInMother();
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(b[i], k.bounds[i], 1e-12) << "bound " << i;
  }
}

TEST_F(SmallGeometry, NamesLookupsAndAnalyticWeight) {
  EXPECT_EQ(geom->GetVolume("vSlab"), slab);
  EXPECT_EQ(geom->FindVolumeFast("vCell"), cell);
  // Names must match in case and in full: neither "vcell" nor the beginning "Sci" finds anything.
  EXPECT_EQ(geom->GetVolume("vcell"), nullptr);
  EXPECT_STREQ(geom->GetMaterial("Scintillator")->GetName(), "Scintillator");
  EXPECT_EQ(geom->GetMaterial("Sci"), nullptr);
  EXPECT_STREQ(geom->GetTopNode()->GetName(), "vWorld_1");
  EXPECT_STREQ(slab->GetNode(1)->GetName(), "vCell_1");
  EXPECT_EQ(slab->GetNode(2), nullptr);
  EXPECT_EQ(slab->GetNode(1)->GetMotherVolume(), slab);
  // Cells: 6 cm3 of density 1; slab: 128 cm3, of which 116 are air.
  EXPECT_NEAR(cell->Weight(), 0.006, 1e-12);
  // Weights are in kg while densities are in g/cm3, hence 0.0012e-3 for air. The daughters' 12 cm3
  // must be taken out of the slab's air, although Capacity still reports the full 128.
  EXPECT_NEAR(slab->Weight(0.01, "va"), 2 * 0.006 + (128 - 12) * 0.0012e-3, 1e-12);
  EXPECT_NEAR(slab->Capacity(), 128, 1e-12);
}

}  // namespace
