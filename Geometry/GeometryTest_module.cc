// GeometryTest: exercises the loaded geometry for every event: prints the detector and its first
// planes, weighs it, and runs the self-checks of the model. A failed check ends the job with an
// exception of category "GeometryTest" that quotes the check; no later check runs.
#include <cmath>
#include <ctime>
#include <cstring>
#include <iostream>
#include <set>
#include <vector>

#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/Geo.h"
#include "TGeoManager.h"
#include "TGeoMaterial.h"
#include "TGeoVolume.h"
#include "TNtuple.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib_except/exception.h"

namespace geo {

class GeometryTest : public art::EDAnalyzer {
public:
  explicit GeometryTest(const fhicl::ParameterSet& pset) : art::EDAnalyzer(pset) {}
  ~GeometryTest() override = default;
  void analyze(const art::Event&) override;

private:
  void testFindPlanes();
  void testProject();
  void testCellPos();
  void testFindCell();
  void testUniqueId();
  void testStepping();
  void testCellId();
  void testCellIdFromPos();
};

namespace {
// A failed check: the job ends here, quoting the condition.
#define GEOTEST_CHECK(cond) \
  do { \
    if (!(cond)) throw cet::exception("GeometryTest") << "check failed: " #cond "\n"; \
  } while (0)

// Material of the navigator's current volume; null outside the world.
const TGeoMaterial* CurrentMaterial(const TGeoManager* geo)
{
  const TGeoVolume* vol = geo->GetCurrentVolume();
  return vol != nullptr ? vol->GetMaterial() : nullptr;
}

std::string Xyz(const double* p, const char* sep = " ") {
  std::ostringstream os;
  os << p[0] << sep << p[1] << sep << p[2];
  return os.str();
}
}  // namespace

void GeometryTest::analyze(const art::Event&)
{
  art::ServiceHandle<geo::Geometry> geom;
  std::cerr << "Looking at detector: " << geom->DetId() << " with base file name: " << geom->FileBaseName()
            << "\nGDML file: " << geom->GDMLFile() << std::endl;
  try {
    geom->Plane(999999);
  }
  catch (const cet::exception&) {
    std::cerr << "Exception generated for illegal plane and caught." << std::endl;
  }

  const PlaneGeo* p0 = geom->Plane(0);
  for (unsigned int i = 0; i < p0->Ncells(); ++i) {
    const CellGeo* c = p0->Cell(i);
    double xyz[3];
    c->GetCenter(xyz);
    std::cerr << "horizontal cell " << i << " " << Xyz(xyz) << " " << geom->DetHalfWidth() << " " << c->HalfW()
              << " " << c->HalfL() << " " << c->HalfD() << std::endl;
  }
  const PlaneGeo* p1 = geom->Plane(1);
  const CellGeo* c10 = p1->Cell(0);
  for (unsigned int i = 0; i < p1->Ncells(); ++i) {
    double xyz[3];
    p1->Cell(i)->GetCenter(xyz);
    std::cerr << " vertical cell " << i << " " << Xyz(xyz) << " " << geom->DetHalfHeight() << " " << c10->HalfW()
              << " " << c10->HalfL() << " " << c10->HalfD() << std::endl;
  }
  const CellGeo* c00 = p0->Cell(0);
  std::cerr << "Cell width  " << c00->HalfW() << "\nCell length " << c00->HalfL() << "\nCell depth  " << c00->HalfD()
            << std::endl;
  std::cerr << "Total mass " << geom->TotalMass("vDetEnclosure") << std::endl;

  const struct {
    const char* name;
    void (GeometryTest::*test)();
  } tests[] = {{"testFindPlanes", &GeometryTest::testFindPlanes}, {"testProject", &GeometryTest::testProject},
               {"testCellPos", &GeometryTest::testCellPos},       {"testFindCell", &GeometryTest::testFindCell},
               {"testUniqueId", &GeometryTest::testUniqueId},     {"testStepping", &GeometryTest::testStepping},
               {"testCellId", &GeometryTest::testCellId},         {"testCellIdFromPos", &GeometryTest::testCellIdFromPos}};
  for (const auto& t : tests) {
    std::cerr << t.name << "...";
    (this->*t.test)();
    std::cerr << "complete." << std::endl;
  }
}

void GeometryTest::testFindPlanes()
{
  art::ServiceHandle<geo::Geometry> geom;
  const std::set<unsigned int>& all = geom->GetPlanesByView(kXorY);
  const std::set<unsigned int>& xp = geom->GetPlanesByView(kX);
  const std::set<unsigned int>& yp = geom->GetPlanesByView(kY);
  for (auto itrY = yp.begin(); itrY != yp.end(); ++itrY) {
    GEOTEST_CHECK(all.count(*itrY) == 1);
    GEOTEST_CHECK(xp.count(*itrY) == 0);
    GEOTEST_CHECK(yp.count(*itrY) == 1);
    GEOTEST_CHECK(geom->Plane(*itrY)->View() == geo::kY);
  }
  for (auto itrX = xp.begin(); itrX != xp.end(); ++itrX) {
    GEOTEST_CHECK(all.count(*itrX) == 1);
    GEOTEST_CHECK(xp.count(*itrX) == 1);
    GEOTEST_CHECK(yp.count(*itrX) == 0);
    GEOTEST_CHECK(geom->Plane(*itrX)->View() == geo::kX);
  }
  std::cout << std::endl;
  for (unsigned int p : all) {
    std::cout << p << " : " << (geom->Plane(p)->View() == kX ? " X " : "")
              << (geom->Plane(p)->View() == kY ? " Y " : "") << " DS,same v=" << geom->NextPlaneInView(p, +1)
              << " US,same v=" << geom->NextPlaneInView(p, -1) << " DS,opos v=" << geom->NextPlaneOtherView(p, +1)
              << " US,opos v=" << geom->NextPlaneOtherView(p, -1) << std::endl;
  }
  const unsigned int p0 = 10;
  const unsigned int p1 = geom->NextPlaneInView(p0, +1);
  const unsigned int p2 = geom->NextPlaneInView(p0, -1);
  const unsigned int p3 = geom->NextPlaneOtherView(p0, +1);
  const unsigned int p4 = geom->NextPlaneOtherView(p0, -1);
  GEOTEST_CHECK(p1>p0);
  GEOTEST_CHECK(p2<p0);
  GEOTEST_CHECK(p1-p0<=3);
  GEOTEST_CHECK(p0-p2<=3);
  GEOTEST_CHECK(geom->Plane(p0)->View() == geom->Plane(p1)->View());
  GEOTEST_CHECK(geom->Plane(p0)->View() == geom->Plane(p2)->View());
  GEOTEST_CHECK(p3>p0);
  GEOTEST_CHECK(p4<p0);
  GEOTEST_CHECK(p3-p0<=3);
  GEOTEST_CHECK(p0-p4<=3);
  GEOTEST_CHECK(geom->Plane(p0)->View() != geom->Plane(p3)->View());
  GEOTEST_CHECK(geom->Plane(p0)->View() != geom->Plane(p4)->View());
}

void GeometryTest::testProject()
{
  art::ServiceHandle<geo::Geometry> geom;
  double xlo, xhi, ylo, yhi, zlo, zhi;
  geom->WorldBox(&xlo, &xhi, &ylo, &yhi, &zlo, &zhi);
  const double o[3] = {0, 0, 0};
  const struct {
    double dir[3];
    int axis;
    double expect;
  } cases[] = {{{1, 0, 0}, 0, xhi},  {{-1, 0, 0}, 0, xlo}, {{0, 1, 0}, 1, yhi},
               {{0, -1, 0}, 1, ylo}, {{0, 0, 1}, 2, zhi},  {{0, 0, -1}, 2, zlo}};
  for (const auto& c : cases) {
    double out[3];
    geo::ProjectToBoxEdge(o, c.dir, xlo, xhi, ylo, yhi, zlo, zhi, out);
    GEOTEST_CHECK(std::abs(out[c.axis] - c.expect) <= 1e-6);
  }
}

void GeometryTest::testCellPos()
{
  art::ServiceHandle<geo::Geometry> geom;
  art::ServiceHandle<art::TFileService> tfs;
  TNtuple* nt = tfs->make<TNtuple>("cellnt", "cellpos", "ipl:icell:iview:x:y:z");
  try {
    for (unsigned int i = 0;; ++i) {
      const PlaneGeo* p = geom->Plane(i);  // throws past the last plane
      for (unsigned int j = 0; j < p->Ncells(); ++j) {
        double xyz[3];
        p->Cell(j)->GetCenter(xyz);
        nt->Fill(i, j, p->View(), xyz[0], xyz[1], xyz[2]);
      }
    }
  }
  catch (const cet::exception&) {
  }
}

void GeometryTest::testFindCell()
{
  art::ServiceHandle<geo::Geometry> geom;
  const CellGeo* cell = geom->Plane(10)->Cell(10);
  const double local[3] = {0, 0, 0}, ldir[3] = {1 / std::sqrt(3.0), 1 / std::sqrt(3.0), 1 / std::sqrt(3.0)};
  double start[3], dir[3];
  cell->LocalToWorld(local, start);
  cell->LocalToWorldVect(ldir, dir);
  TGeoManager* geo = geom->ROOTGeoManager();
  geo->InitTrack(start, dir);
  int plane, icell;
  geom->CurrentCell(&plane, &icell);
  const std::clock_t t0 = std::clock();
  for (int i = 0; i < 10000; ++i) {
    const TGeoMaterial* m = CurrentMaterial(geo);
    if (m != nullptr && std::strncmp(m->GetName(), "Sci", 3) == 0) {
      geom->CurrentCell(&plane, &icell);
      const double* x = geo->GetCurrentPoint();
      std::cout << "Stepping through (plane,cell)=\t" << plane << "\t" << icell << "\t" << x[0] << "\t" << x[1]
                << "\t" << x[2] << "\t" << geo->GetCurrentNodeId() << std::endl;
    }
    geo->FindNextBoundary();
    geo->Step();
  }
  std::cout << "Completed steps in " << double(std::clock() - t0) / 1e6 << " seconds" << std::endl;
}

void GeometryTest::testUniqueId()
{
  art::ServiceHandle<geo::Geometry> geom;
  std::vector<int> n;
  geo::GetNodeNumbers("vCellV_1112", n);
  GEOTEST_CHECK(!n.empty() && n[0] == 1112);
  const char* path = "vWorld_1/vMother_2/vDetEnclosure_3/vSuperBlock_44/vBlock_55/vPlane_66/vModule_777/vCellV_888";
  n.clear();
  geo::GetNodeNumbers(path, n);
  GEOTEST_CHECK((n == std::vector<int>{1, 2, 3, 44, 55, 66, 777, 888}));
  std::cout << "\tGetNodeNumbers : OK" << std::endl;
  GEOTEST_CHECK(geo::PathToUniqueId(path) == 3044055066777888ULL);
  std::cout << "\tPathToUniqueId : OK" << std::endl;
  const CellGeo* cell = geom->Plane(11)->Cell(12);
  int ip, ic;
  const CellGeo* back = geom->IdToCell(cell->Id(), &ip, &ic);
  if (back->Id() != cell->Id() || ip != 11 || ic != 12) {
    std::cout << "Id mismatch" << std::endl;
    GEOTEST_CHECK(back->Id() == cell->Id() && ip == 11 && ic == 12);
  }
  std::cout << "\tCell->ID, ID->Cell : OK" << std::endl;
}

void GeometryTest::testStepping()
{
  art::ServiceHandle<geo::Geometry> geom;
  const CellGeo* cell = geom->Plane(10)->Cell(0);
  const double local[3] = {0, 0, 0}, ldir[3] = {0, std::sin(0.1), std::cos(0.1)};
  double start[3], dir[3];
  cell->LocalToWorld(local, start);
  cell->LocalToWorldVect(ldir, dir);
  std::cerr << Xyz(start, "\t") << std::endl << Xyz(dir, "\t") << std::endl;
  TGeoManager* geo = geom->ROOTGeoManager();
  geo->InitTrack(start, dir);
  for (int i = 0; i < 10; ++i) {
    std::cerr << "pos=" << "\t" << Xyz(geo->GetCurrentPoint(), "\t") << std::endl;
    std::cerr << "dir=" << "\t" << Xyz(geo->GetCurrentDirection(), "\t") << std::endl;
    const TGeoMaterial* m = CurrentMaterial(geo);
    std::cerr << "mat = " << (m != nullptr ? m->GetName() : "") << std::endl;
    geo->FindNextBoundary();
    geo->FindNormal();
    geo->Step();
    const TGeoMaterial* entered = CurrentMaterial(geo);
    if (entered != nullptr && std::strncmp(entered->GetName(), "PVC", 3) == 0) {
      // Bounce back from the PVC wall.
      const double* d = geo->GetCurrentDirection();
      geo->SetCurrentDirection(-d[0], -d[1], -d[2]);
      geo->FindNextBoundary();
      geo->Step();
    }
  }
}

void GeometryTest::testCellId()
{
  art::ServiceHandle<geo::Geometry> geom;
  struct Chosen {
    unsigned int plane, cell;
    double xyz[3];
    CellUniqueId id;
  };
  std::vector<Chosen> chosen;
  unsigned int pc = 0, cc = 0;
  for (int i = 0; i < 100; ++i) {
    pc += 2437;
    cc += 6577;
    Chosen c;
    c.plane = pc % geom->NPlanes();
    c.cell = cc % geom->Plane(c.plane)->Ncells();
    const CellGeo* cell = geom->Plane(c.plane)->Cell(c.cell);
    cell->GetCenter(c.xyz);
    c.id = cell->Id();
    chosen.push_back(c);
  }
  for (const Chosen& c : chosen) {
    const CellUniqueId found = geom->CellId(c.xyz[0], c.xyz[1], c.xyz[2], 0, 0, 1, 0.01);
    if (found != c.id) {
      double again[3];
      geom->Plane(c.plane)->Cell(c.cell)->GetCenter(again);
      std::cerr << "testCellId failed. Id's do not match for position " << c.id << " != " << found << " "
                << "plane,cell = " << c.plane << " " << c.cell << " " << std::endl
                << "Positions: " << std::endl
                << Xyz(c.xyz, "\t") << std::endl
                << Xyz(again, "\t") << std::endl;
      GEOTEST_CHECK(found == c.id);
    }
  }
}

void GeometryTest::testCellIdFromPos()
{
  art::ServiceHandle<geo::Geometry> geom;
  for (unsigned int p = 0; p < geom->NPlanes(); ++p) {
    const PlaneGeo* plane = geom->Plane(p);
    for (unsigned int k = 0; k < plane->Ncells(); ++k) {
      double xyz[3];
      plane->Cell(k)->GetCenter(xyz);
      const CellUniqueId found = geom->CellId(xyz[0], xyz[1], xyz[2], 0, 0, 1, 0.01);
      if (found != plane->Cell(k)->Id()) {
        std::cerr << "cell id from position does not match cell id from CellGeo " << found << " vs "
                  << plane->Cell(k)->Id() << std::endl;
        GEOTEST_CHECK(found == plane->Cell(k)->Id());
      }
    }
  }
}

}  // namespace geo

DEFINE_ART_MODULE(geo::GeometryTest)
