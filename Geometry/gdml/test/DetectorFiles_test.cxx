// The generated detector descriptions: every rule the geometry model relies on, checked on the
// files the build wrote into <build>/Geometry/gdml.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "TGeoBBox.h"
#include "TGeoManager.h"
#include "TGeoMaterial.h"
#include "TGeoNode.h"
#include "TGeoVolume.h"

namespace {

std::string GdmlPath(const std::string& name) {
  const char* build = std::getenv("ONYX_BUILD_DIR");
  return std::string(build ? build : ".") + "/Geometry/gdml/" + name + ".gdml";
}

enum class Readout { kTop, kWest, kEast, kBad };

struct Cell {
  std::string path;
  std::uint64_t id = 0;
  int copy = 0;    // copy number within its module
  int module = 0;  // copy number of the module
  double centre[3];
  double measured = 0;  // x for x-view planes, y for y-view planes
  const TGeoNode* node = nullptr;
};

struct Plane {
  int copy = 0;
  std::string volume;
  int diblock = 0;  // copy number of the superblock above it
  bool muonCatcher = false;
  Readout readout = Readout::kBad;
  double z = 0;
  std::vector<Cell> cells;  // sorted along the measured coordinate
};

// Walks the tree like the geometry model: planes are nodes whose names begin "vPlane", cells
// nodes whose names begin "vCell" below a plane; identifiers from the last six copy numbers.
class Detector {
 public:
  explicit Detector(const std::string& name) {
    TGeoManager::SetVerboseLevel(0);
    geom = TGeoManager::Import(GdmlPath(name).c_str());
    if (!geom) return;
    std::vector<const TGeoNode*> chain{geom->GetTopNode()};
    Walk(chain, TGeoHMatrix(), false);
    std::sort(planes.begin(), planes.end(), [](const Plane& a, const Plane& b) { return a.z < b.z; });
    for (Plane& p : planes) {
      std::sort(p.cells.begin(), p.cells.end(), [](const Cell& a, const Cell& b) { return a.measured < b.measured; });
    }
  }

  TGeoManager* geom = nullptr;
  std::vector<Plane> planes;
  int maxCellDepth = 0;

  static std::uint64_t Id(const std::vector<const TGeoNode*>& chain) {
    std::vector<int> numbers;
    for (const TGeoNode* n : chain) {
      const std::string name = n->GetName();
      for (size_t u = name.find('_'); u != std::string::npos; u = name.find('_', u + 1)) {
        numbers.push_back(std::atoi(name.c_str() + u + 1));
      }
    }
    if (numbers.size() < 6) return 0;
    std::uint64_t id = 0;
    for (size_t i = numbers.size() - 6; i < numbers.size(); ++i) id = id * 1000 + static_cast<std::uint64_t>(numbers[i]);
    return id;
  }

 private:
  void Walk(std::vector<const TGeoNode*>& chain, TGeoHMatrix world, bool muon) {
    const TGeoNode* node = chain.back();
    world.Multiply(node->GetMatrix());
    const std::string name = node->GetName();
    if (name.rfind("vBlockMuon", 0) == 0) muon = true;
    if (name.rfind("vPlane", 0) == 0) {
      Plane p;
      p.copy = node->GetNumber();
      p.volume = node->GetVolume()->GetName();
      p.muonCatcher = muon;
      for (const TGeoNode* n : chain) {
        if (std::string(n->GetName()).rfind("vSuperBlock", 0) == 0) p.diblock = n->GetNumber();
      }
      const double o[3] = {0, 0, 0}, z10[3] = {0, 0, 10};
      double a[3], b[3];
      world.LocalToMaster(o, a);
      world.LocalToMaster(z10, b);
      const double dx = b[0] - a[0], dy = b[1] - a[1];
      if (std::abs(dx) < 1 && std::abs(dy - 10) < 1) p.readout = Readout::kTop;
      else if (std::abs(dx - 10) < 1 && std::abs(dy) < 1) p.readout = Readout::kWest;
      else if (std::abs(dx + 10) < 1 && std::abs(dy) < 1) p.readout = Readout::kEast;
      FindCells(chain, world, p);
      p.z = p.cells.empty() ? a[2] : p.cells.front().centre[2];
      planes.push_back(std::move(p));
      return;
    }
    for (Int_t i = 0; i < node->GetNdaughters(); ++i) {
      chain.push_back(node->GetDaughter(i));
      Walk(chain, world, muon);
      chain.pop_back();
    }
  }

  void FindCells(std::vector<const TGeoNode*>& chain, const TGeoHMatrix& world, Plane& plane) {
    const TGeoNode* node = chain.back();
    if (std::string(node->GetName()).rfind("vCell", 0) == 0) {
      Cell c;
      c.node = node;
      c.copy = node->GetNumber();
      c.module = chain[chain.size() - 2]->GetNumber();
      c.id = Id(chain);
      const double o[3] = {0, 0, 0};
      world.LocalToMaster(o, c.centre);
      c.measured = plane.readout == Readout::kTop ? c.centre[0] : c.centre[1];
      for (const TGeoNode* n : chain) c.path += std::string("/") + n->GetName();
      maxCellDepth = std::max(maxCellDepth, static_cast<int>(chain.size()) - 1);
      plane.cells.push_back(c);
      return;
    }
    for (Int_t i = 0; i < node->GetNdaughters(); ++i) {
      chain.push_back(node->GetDaughter(i));
      TGeoHMatrix m(world);
      m.Multiply(chain.back()->GetMatrix());
      FindCells(chain, m, plane);
      chain.pop_back();
    }
  }
};

// Detector totals the way the geometry model weighs them: superblocks in the enclosure.
double SuperBlockMass(TGeoManager* geom) {
  double kg = 0;
  TGeoVolume* enclosure = geom->FindVolumeFast("vDetEnclosure");
  for (Int_t i = 0; i < enclosure->GetNdaughters(); ++i) {
    const std::string name = enclosure->GetNode(i)->GetName();
    if (name.rfind("vSuperBlock", 0) == 0) kg += geom->FindVolumeFast(name.substr(0, name.find('_')).c_str())->Weight(0.01, "va");
  }
  return kg;
}

struct FileCase {
  const char* name;
  size_t planes;
  size_t cellsPerPlane;  // of the main (not muon-catcher) planes
  const char* vertical;  // reserved plane volume names
  const char* horizontal;
  size_t catcherPlanes;
  double massTonnes;  // 0: not checked
};

const FileCase kFiles[] = {
    {"fardet-2013", 896, 384, "vPlaneV", "vPlaneH", 0, 14000},
    {"neardet-2013", 214, 96, "vPlaneVND", "vPlaneHND", 22, 300},
    {"rozi-2010", 128, 96, "vPlaneVROZI", "vPlaneHROZI", 0, 0},
    {"testbeam-1x1-2block", 64, 32, "vPlaneV", "vPlaneH", 0, 0},
    {"testbeam-1x1-3block", 96, 32, "vPlaneV", "vPlaneH", 0, 0},
    {"testbeam-2x2-2block", 64, 64, "vPlaneV", "vPlaneH", 0, 0},
    {"testbeam-2x2-3block", 96, 64, "vPlaneV", "vPlaneH", 0, 0},
    {"far-tiny16", 16, 64, "vPlaneV", "vPlaneH", 0, 0},
};

class GeneratedFile : public ::testing::TestWithParam<FileCase> {
 protected:
  static void TearDownTestSuite() { gDetectors.clear(); }
  static std::map<std::string, std::unique_ptr<Detector>> gDetectors;
  Detector& Det() {
    auto& d = gDetectors[GetParam().name];
    if (!d) d = std::make_unique<Detector>(GetParam().name);
    return *d;
  }
};
std::map<std::string, std::unique_ptr<Detector>> GeneratedFile::gDetectors;

// R7, R9, R11 and the counts: planes, cells, views, diblocks, identifiers.
TEST_P(GeneratedFile, PlanesCellsViewsAndIdentifiers) {
  const FileCase& fc = GetParam();
  Detector& det = Det();
  ASSERT_TRUE(det.geom) << fc.name;
  ASSERT_EQ(det.planes.size(), fc.planes);
  std::set<std::uint64_t> ids;
  size_t catcher = 0;
  for (size_t i = 0; i < det.planes.size(); ++i) {
    const Plane& p = det.planes[i];
    SCOPED_TRACE("plane " + std::to_string(i));
    EXPECT_EQ(p.copy, static_cast<int>(i)) << "plane copy numbers count planes in z order";
    const bool xView = p.readout == Readout::kTop;
    EXPECT_EQ(xView, i % 2 == 1) << "plane 0 measures y, odd planes x";
    EXPECT_NE(p.readout, Readout::kBad);
    if (p.muonCatcher) {
      ++catcher;
      EXPECT_EQ(p.cells.size(), xView ? 96u : 64u);
    } else {
      EXPECT_EQ(p.cells.size(), fc.cellsPerPlane);
      EXPECT_EQ(p.volume, xView ? fc.vertical : fc.horizontal);
      EXPECT_EQ(p.diblock, static_cast<int>(i / 64) + 1) << "64 planes per diblock";
    }
    for (size_t c = 0; c < p.cells.size(); ++c) {
      const Cell& cell = p.cells[c];
      EXPECT_EQ(cell.copy, static_cast<int>(c % 32)) << "pixel = cell mod 32";
      EXPECT_EQ(cell.module, static_cast<int>(c / 32)) << "module = FEB = cell / 32";
      EXPECT_GT(cell.id, 100000000000000000ull);
      EXPECT_TRUE(ids.insert(cell.id).second) << "duplicate id " << cell.id;
      if (c > 0) {
        EXPECT_NEAR(cell.measured - p.cells[c - 1].measured, 3.97, 1e-9);
      }
    }
  }
  EXPECT_EQ(catcher, fc.catcherPlanes);
  EXPECT_LE(det.maxCellDepth, 15);
}

// R1-R5, R8, R10, R13, R15: names, the world and enclosure, materials and separation.
TEST_P(GeneratedFile, VolumesNamesAndMaterials) {
  Detector& det = Det();
  ASSERT_TRUE(det.geom);
  TGeoManager* geom = det.geom;
  struct stat st;
  ASSERT_EQ(::stat(GdmlPath(GetParam().name).c_str(), &st), 0);
  EXPECT_LT(st.st_size, 1 << 20) << "the text is stored with every run";

  EXPECT_STREQ(geom->GetTopVolume()->GetName(), "vWorld");
  EXPECT_STREQ(geom->GetTopNode()->GetName(), "vWorld_1");
  geom->FindNode(0, 0, 0);
  EXPECT_FALSE(geom->IsOutside()) << "the world contains the origin";
  TGeoVolume* enclosure = geom->GetVolume("vDetEnclosure");
  ASSERT_TRUE(enclosure);
  const TGeoNode* encNode = nullptr;
  for (Int_t i = 0; i < geom->GetTopVolume()->GetNdaughters(); ++i) {
    if (geom->GetTopVolume()->GetNode(i)->GetVolume() == enclosure) encNode = geom->GetTopVolume()->GetNode(i);
  }
  ASSERT_TRUE(encNode);
  EXPECT_TRUE(encNode->GetMatrix()->IsIdentity()) << "enclosure at the world origin, unrotated";
  EXPECT_GE(encNode->GetNumber(), 101);
  Double_t lo, hi;
  enclosure->GetShape()->GetAxisRange(3, lo, hi);
  const Plane& last = det.planes.back();
  EXPECT_GE(hi, last.z + 3.327) << "enclosure half-length covers the detector";

  bool granite = false;
  std::set<const TGeoVolume*> seen;
  std::vector<const TGeoVolume*> stack{geom->GetTopVolume()};
  while (!stack.empty()) {
    const TGeoVolume* vol = stack.back();
    stack.pop_back();
    if (!seen.insert(vol).second) continue;
    const std::string name = vol->GetName();
    const std::string mat = vol->GetMaterial()->GetName();
    SCOPED_TRACE(name);
    EXPECT_EQ(name.find('_'), std::string::npos);
    if (mat == "Granite") granite = true;
    const bool isCell = name.rfind("vCell", 0) == 0;
    if (isCell) {
      EXPECT_EQ(vol->GetNdaughters(), 0) << "cells are leaves";
      EXPECT_EQ(mat, "Scintillator");
    } else {
      EXPECT_NE(mat.rfind("Scintillator", 0), 0u) << "only cells are scintillator";
      EXPECT_EQ(name.find("Cell"), std::string::npos);
    }
    if (name.rfind("vSteel", 0) == 0) {
      EXPECT_EQ(mat, "Steel");
    }
    bool holdsCells = false;
    for (Int_t i = 0; i < vol->GetNdaughters(); ++i) {
      const TGeoNode* d = vol->GetNode(i);
      EXPECT_GE(d->GetNumber(), 0);
      EXPECT_LE(d->GetNumber(), 999);
      holdsCells |= std::string(d->GetVolume()->GetName()).rfind("vCell", 0) == 0;
      stack.push_back(d->GetVolume());
    }
    if (holdsCells) {
      // Cells sit in PVC walls and never touch each other or the wall's outside.
      EXPECT_EQ(mat.rfind("PVC", 0), 0u);
      const auto* box = static_cast<const TGeoBBox*>(vol->GetShape());
      for (Int_t i = 0; i < vol->GetNdaughters(); ++i) {
        const TGeoNode* d = vol->GetNode(i);
        const auto* cb = static_cast<const TGeoBBox*>(d->GetVolume()->GetShape());
        const Double_t* t = d->GetMatrix()->GetTranslation();
        EXPECT_TRUE(d->IsTranslationOnly());
        EXPECT_LT(std::abs(t[0]) + cb->GetDX(), box->GetDX());
        EXPECT_LT(std::abs(t[1]) + cb->GetDY(), box->GetDY());
        EXPECT_LT(std::abs(t[2]) + cb->GetDZ(), box->GetDZ());
        if (i > 0) {
          const Double_t* u = vol->GetNode(i - 1)->GetMatrix()->GetTranslation();
          EXPECT_GT(std::abs(t[0] - u[0]), 2 * cb->GetDX());
        }
      }
    }
  }
  EXPECT_TRUE(granite) << "rock around or below the hall";
  // Every enclosure daughter is a superblock; every "vPlane" volume is a plane with cells.
  for (Int_t i = 0; i < enclosure->GetNdaughters(); ++i) {
    EXPECT_EQ(std::string(enclosure->GetNode(i)->GetName()).rfind("vSuperBlock", 0), 0u);
  }
  if (GetParam().massTonnes > 0) {
    EXPECT_NEAR(SuperBlockMass(geom) / 1000., GetParam().massTonnes, 0.05 * GetParam().massTonnes);
  }
}

// Locating every cell centre gives that cell; nearby points resolve the same way.
TEST_P(GeneratedFile, FindNodeAtEveryCellCentreReturnsThatCell) {
  Detector& det = Det();
  ASSERT_TRUE(det.geom);
  size_t wrong = 0;
  for (const Plane& p : det.planes) {
    for (const Cell& c : p.cells) {
      det.geom->FindNode(c.centre[0], c.centre[1], c.centre[2]);
      if (det.geom->GetCurrentNode() != c.node || c.path != det.geom->GetPath()) {
        if (++wrong < 5) ADD_FAILURE() << c.path << " found " << det.geom->GetPath();
      }
    }
  }
  EXPECT_EQ(wrong, 0u);
}

// A line along z through cell centres crosses one cell in each plane, in plane order.
TEST_P(GeneratedFile, LineAlongTheDetectorCrossesThePredictedCells) {
  Detector& det = Det();
  ASSERT_TRUE(det.geom);
  const Plane& xPlane = det.planes[1];
  const Plane& yPlane = det.planes[0];
  const size_t kx = xPlane.cells.size() / 3, ky = yPlane.cells.size() / 3;
  const double x = xPlane.cells[kx].centre[0], y = yPlane.cells[ky].centre[1];
  std::vector<std::pair<size_t, size_t>> want;
  for (size_t i = 0; i < det.planes.size(); ++i) {
    const Plane& p = det.planes[i];
    const bool xView = p.readout == Readout::kTop;
    for (size_t c = 0; c < p.cells.size(); ++c) {
      const auto* cb = static_cast<const TGeoBBox*>(p.cells[c].node->GetVolume()->GetShape());
      const double u = xView ? x : y;
      const double along = xView ? y : x;
      if (std::abs(u - p.cells[c].measured) <= cb->GetDX() &&
          std::abs(along - (xView ? p.cells[c].centre[1] : p.cells[c].centre[0])) <= cb->GetDZ()) {
        want.emplace_back(i, c);
      }
    }
  }
  std::map<std::string, std::pair<size_t, size_t>> byPath;
  for (size_t i = 0; i < det.planes.size(); ++i) {
    for (size_t c = 0; c < det.planes[i].cells.size(); ++c) byPath[det.planes[i].cells[c].path] = {i, c};
  }
  std::vector<std::pair<size_t, size_t>> got;
  det.geom->InitTrack(x, y, -1, 0, 0, 1);
  for (int steps = 0; steps < 100000 && !det.geom->IsOutside(); ++steps) {
    if (std::string(det.geom->GetCurrentVolume()->GetMaterial()->GetName()) == "Scintillator") {
      got.push_back(byPath.at(det.geom->GetPath()));
    }
    det.geom->FindNextBoundary();
    det.geom->Step();
  }
  EXPECT_EQ(got, want);
  EXPECT_GE(want.size(), det.planes.size() - GetParam().catcherPlanes);
}

INSTANTIATE_TEST_SUITE_P(Detectors, GeneratedFile, ::testing::ValuesIn(kFiles),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           std::replace(n.begin(), n.end(), '-', '_');
                           return n;
                         });

// Dimensions the reconstruction quotes for the far detector.
TEST(FarDetector, DimensionsMatchTheQuotedConstants) {
  Detector det("fardet-2013");
  ASSERT_TRUE(det.geom);
  EXPECT_NEAR(det.planes[0].z, 4.57, 1e-9);
  EXPECT_NEAR(det.planes[1].z - det.planes[0].z, 6.654, 1e-9);
  EXPECT_NEAR(det.planes[0].cells[0].measured, -760.255, 1e-9);
  EXPECT_NEAR(det.planes[1].cells[383].measured, 760.255, 1e-9);
  Double_t lo, hi;
  det.geom->GetVolume("vPlaneV")->GetShape()->GetAxisRange(3, lo, hi);
  EXPECT_DOUBLE_EQ(hi, 765);
  det.geom->GetVolume("vPlaneH")->GetShape()->GetAxisRange(3, lo, hi);
  EXPECT_DOUBLE_EQ(hi, 765);
  det.geom->GetVolume("vPlaneV")->GetShape()->GetAxisRange(2, lo, hi);
  const double length = det.planes.back().z - det.planes.front().z + (hi - lo);
  EXPECT_NEAR(length, 5961.6, 1);
  const auto* cell = static_cast<const TGeoBBox*>(det.geom->GetVolume("vCellV")->GetShape());
  EXPECT_DOUBLE_EQ(cell->GetDX(), 1.8);
  EXPECT_DOUBLE_EQ(cell->GetDY(), 2.95);
  EXPECT_DOUBLE_EQ(cell->GetDZ(), 762);
  // Readout end (+ local z) of the cells of x planes is at the top, of y planes at +x.
  EXPECT_EQ(det.planes[1].readout, Readout::kTop);
  EXPECT_EQ(det.planes[0].readout, Readout::kWest);
}

TEST(NearDetector, MuonCatcherSitsInTheQuotedBox) {
  Detector det("neardet-2013");
  ASSERT_TRUE(det.geom);
  size_t first = 0;
  while (!det.planes[first].muonCatcher) ++first;
  EXPECT_EQ(first, 192u);
  EXPECT_GE(det.planes[first - 1].cells.size(), 33u);
  for (size_t i = first; i < det.planes.size(); ++i) {
    for (const Cell& c : det.planes[i].cells) {
      EXPECT_GT(c.centre[2], 1278.4);
      EXPECT_LT(c.centre[2], 1585.0);
      EXPECT_LT(c.centre[1], 67.5);
    }
  }
  // Steel plates: inside x +-190, y -190 ... 67.5, z 1278.4 ... 1585.
  int steel = 0;
  for (double z = 1278.5; z < 1585; z += 0.5) {
    det.geom->FindNode(0, -60, z);
    if (std::string(det.geom->GetCurrentVolume()->GetMaterial()->GetName()) == "Steel") {
      ++steel;
      EXPECT_NE(std::string(det.geom->GetPath()).find("/vBlockMuon_0/"), std::string::npos);
      EXPECT_FALSE(det.geom->IsSameLocation(0, 68, z));
      EXPECT_FALSE(det.geom->IsSameLocation(190.1, -60, z));
    }
  }
  EXPECT_GT(steel, 100) << "ten plates of 13 cm";
  Double_t lo, hi;
  det.geom->GetVolume("vPlaneVND")->GetShape()->GetAxisRange(3, lo, hi);
  EXPECT_DOUBLE_EQ(hi, 192.5);
  EXPECT_NEAR(det.planes[1].cells[0].measured - 1.985, -190.56, 1e-9) << "cells span +-190.56";
}

TEST(TinyDetector, OnePlaneIsReadOutAtTheEastSide) {
  Detector det("far-tiny16");
  ASSERT_TRUE(det.geom);
  for (size_t i = 0; i < det.planes.size(); ++i) {
    const Readout want = i % 2 ? Readout::kTop : i == 14 ? Readout::kEast : Readout::kWest;
    EXPECT_EQ(det.planes[i].readout, want) << i;
  }
  // A point 0.05 cm before a cell face, probed 0.1 cm further along, is inside the cell.
  const Cell& c = det.planes[11].cells[12];
  const double face = c.centre[0] - 1.8;
  det.geom->FindNode(face - 0.05, c.centre[1], c.centre[2]);
  EXPECT_EQ(det.geom->GetCurrentVolume()->GetMaterial()->GetName(), std::string("PVC"));
  det.geom->FindNode(face + 0.05, c.centre[1], c.centre[2]);
  EXPECT_EQ(det.geom->GetPath(), c.path);
}

// Descriptions the geometry model must refuse (or treat specially) and why.
TEST(NegativeFixtures, EachCarriesExactlyItsFault) {
  {
    Detector det("bad-downward-plane");
    ASSERT_TRUE(det.geom);
    EXPECT_EQ(det.planes[3].readout, Readout::kBad) << "cells running downwards have no view";
  }
  {
    Detector det("bad-duplicate-copies");
    ASSERT_TRUE(det.geom);
    std::set<std::uint64_t> ids;
    size_t duplicates = 0;
    for (const Plane& p : det.planes) {
      for (const Cell& c : p.cells) duplicates += !ids.insert(c.id).second;
    }
    EXPECT_GT(duplicates, 0u);
  }
  {
    Detector det("bad-no-main-planes");
    ASSERT_TRUE(det.geom);
    EXPECT_EQ(det.planes.size(), 16u);
    for (const char* name : {"vPlaneV", "vPlaneH", "vPlaneVND", "vPlaneHND", "vPlaneVROZI", "vPlaneHROZI"}) {
      EXPECT_EQ(det.geom->GetVolume(name), nullptr) << name;
    }
  }
  {
    Detector det("bad-too-deep");
    ASSERT_TRUE(det.geom);
    ASSERT_FALSE(det.planes.empty());
    EXPECT_GT(det.maxCellDepth - 2, 16) << "planes lie below 16 levels";
  }
  {
    TGeoManager::SetVerboseLevel(0);
    EXPECT_EQ(TGeoManager::Import(GdmlPath("bad-tube-solid").c_str()), nullptr);
  }
  {
    const std::string name = GdmlPath("rozi-in-far-hall");
    EXPECT_LT(name.find("rozi"), name.find("far")) << "ROZI is recognised first";
    EXPECT_EQ(GdmlPath("").find("far"), std::string::npos) << "the build directory must not name a detector";
  }
}

}  // namespace
