// Shower, hadronic, neutrino and vertex energies on the tiny far detector with a calibration of
// 100 PE per GeV: the plain sum, the far-detector ADC form, shared hits, the hadronic part, the
// vertex energy's switches and the per-event cache.
#include "ShowerLID/NuEEnergyAlg.h"

#include <cfenv>
#include <cmath>
#include <deque>

#include <gtest/gtest.h>

#include "CalibrationUtil/GetXYZD.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "GeometryObjects/test/GeometryFixture.h"

namespace {

class NuEEnergyAlgTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { sGeom = new geo::GeometryBase(geotest::Config(geotest::Gdml("far-tiny16"))); }
  static void TearDownTestSuite()
  {
    delete sGeom;
    sGeom = nullptr;
  }

  art::Ptr<rb::CellHit> Hit(unsigned short plane, unsigned short cell, float pe, int16_t adc = 400)
  {
    rb::CellHit& h = fHits.emplace_back();
    h.SetPlane(plane);
    h.SetCell(cell);
    h.SetView(sGeom->Plane(plane)->View());
    h.SetChannel(1000u * plane + cell);
    h.SetPE(pe);
    h.SetADC(0, adc);
    return art::Ptr<rb::CellHit>(art::ProductID(3), &h, fHits.size() - 1);
  }
  static rb::Shower Shower(const std::vector<art::Ptr<rb::CellHit>>& hits, std::vector<double> weights = {},
                           const TVector3& dir = TVector3(0, 0, 1))
  {
    art::PtrVector<rb::CellHit> cells;
    for (const auto& h : hits) cells.push_back(h);
    rb::Prong p(cells, TVector3(10, 10, 0), dir, 0);
    for (std::size_t i = 0; i < weights.size(); ++i) p.SetWeight(At(p, hits[i]), weights[i]);
    return rb::Shower(p, 0, 20);
  }
  // Position of `h` in the cluster's global hit order.
  static unsigned int At(const rb::Cluster& c, const art::Ptr<rb::CellHit>& h)
  {
    for (unsigned int i = 0; i < c.NCell(); ++i)
      if (c.Cell(i) == h) return i;
    ADD_FAILURE() << "hit not held";
    return 0;
  }
  static fhicl::ParameterSet Config(bool corAbs = false, bool stdCell = false, bool uncalib = false)
  {
    fhicl::ParameterSet p;
    p.put("CorAbsCell", corAbs);
    p.put("UseStdCellE", stdCell);
    p.put("CorDataCell", false);
    p.put("UseUncalibHits", uncalib);
    p.put("PEThreshold", 10.0);
    return p;
  }
  static slid::NuEEnergyAlg Alg(const fhicl::ParameterSet& p)
  {
    return slid::NuEEnergyAlg(p, *sGeom, [](const rb::CellHit& h, double) {
      rb::RecoHit r;
      r.SetPECorr(h.PE());
      r.SetMIP(h.PE() / 30);
      r.SetGeV(h.PE() / 100);
      return r;
    });
  }

  static geo::GeometryBase* sGeom;
  std::deque<rb::CellHit> fHits;
  const art::EventID fEvent{1, 1, 1};
};

geo::GeometryBase* NuEEnergyAlgTest::sGeom = nullptr;

TEST_F(NuEEnergyAlgTest, ShowerEnergies)
{
  const rb::Shower s = Shower({Hit(0, 3, 100), Hit(1, 3, 50), Hit(2, 4, 30)});
  auto plain = Alg(Config());
  EXPECT_NEAR(plain.ShowerDepEnergy(&s, {&s}, fEvent), 1.8, 1e-6);
  EXPECT_EQ(plain.ECorrMC(0), 0.562343);
  EXPECT_EQ(plain.ECorrMC(7), 0.562343);
  EXPECT_EQ(Alg(Config(true)).ECorrMC(1), 0.568142);
  // Standard cell energies give the same sum.
  auto standard = Alg(Config(false, true));
  EXPECT_NEAR(standard.ShowerDepEnergy(&s, {&s}, fEvent), 1.8, 1e-6);
  // Far detector with absolute constants: first ADC sample over the response at the fibre distance.
  auto adc = Alg(Config(true));
  const art::Ptr<rb::CellHit> h = s.Cell(0);  // cell energy index 0 is this hit
  double xyzd[4];
  calib::GetXYZD(*sGeom, h->PlaneCellPair(), 10, xyzd);  // the shower runs at x = y = 10
  EXPECT_NEAR(adc.CellEnergy(&s, {&s}, 0, fEvent), 400 / slid::NuEEnergyAlg::CellADCToGeV(xyzd[3], h->View()), 1e-6);
}

TEST_F(NuEEnergyAlgTest, ShowerAcrossThePlanes)
{
  // Direction z 0: no line position at a hit's z; the start's (x = y = 10) is used, as for the
  // shower along z, and no invalid operation is raised (jobs trap them).
  const std::vector<art::Ptr<rb::CellHit>> hits = {Hit(0, 3, 100), Hit(1, 3, 50), Hit(2, 4, 30)};
  const rb::Shower along = Shower(hits), across = Shower(hits, {}, TVector3(1, 0, 0));
  auto adc = Alg(Config(true));
  std::feclearexcept(FE_ALL_EXCEPT);
  for (int i = 0; i < 3; ++i) {
    const double e = adc.CellEnergy(&across, {&across}, i, fEvent);
    EXPECT_TRUE(std::isfinite(e)) << i;
    EXPECT_NEAR(e, Alg(Config(true)).CellEnergy(&along, {&along}, i, fEvent), 1e-9) << i;
  }
  EXPECT_TRUE(std::isfinite(adc.ShowerEnergy(&across, {&across}, fEvent)));
  EXPECT_FALSE(std::fetestexcept(FE_INVALID));
}

TEST_F(NuEEnergyAlgTest, SharedHitsAndTheCache)
{
  const auto shared = Hit(0, 3, 100);
  const rb::Shower a = Shower({shared, Hit(1, 3, 50)}, {0.5, 1});
  const rb::Shower b = Shower({shared, Hit(2, 3, 50)}, {0.25, 1});
  const rb::Shower c = Shower({Hit(0, 6, 100), Hit(2, 6, 50)});  // same size, start and direction as b
  auto alg = Alg(Config());
  // Weights 0.5 and 0.25 of one 1 GeV hit: split 2 : 1.
  EXPECT_NEAR(alg.CellEnergy(&a, {&a, &b}, int(At(a, shared)), fEvent), 2.0 / 3, 1e-6);
  EXPECT_NEAR(alg.CellEnergy(&b, {&a, &b}, int(At(b, shared)), fEvent), 1.0 / 3, 1e-6);
  // 0.5 and 0.5 with equal energies: half each (another event: the cache checks only the
  // showers' sizes, starts and directions, not their weights).
  const rb::Shower half = Shower({shared, Hit(2, 7, 50)}, {0.5, 1});
  EXPECT_NEAR(alg.CellEnergy(&half, {&a, &half}, int(At(half, shared)), art::EventID(1, 1, 3)), 0.5, 1e-6);
  // A new event drops the map (c looks like b to the collection check): a's hit has no partner
  // and gives its own energy × weight.
  const art::EventID next(1, 1, 2);
  EXPECT_NEAR(alg.CellEnergy(&a, {&a, &c}, int(At(a, shared)), next), 0.5, 1e-6);
  // A weight below 1 without a sharing shower: the hit's own energy times its weight.
  const rb::Shower alone = Shower({Hit(0, 8, 100)}, {0.25});
  EXPECT_NEAR(alg.CellEnergy(&alone, {&alone}, 0, next), 0.25, 1e-6);
  EXPECT_NEAR(Alg(Config(false, true)).CellEnergy(&alone, {&alone}, 0, next), 0.25, 1e-6);
}

TEST_F(NuEEnergyAlgTest, HadronicAndNeutrinoEnergy)
{
  const rb::Shower e = Shower({Hit(0, 3, 100), Hit(1, 3, 50)});
  rb::Cluster slice;
  for (unsigned int i = 0; i < e.NCell(); ++i) slice.Add(e.Cell(i));
  auto alg = Alg(Config());
  EXPECT_EQ(alg.HadronicEnergy({&e}, &slice, 0, fEvent), 0);
  EXPECT_DOUBLE_EQ(alg.NuEEnergy({&e}, &slice, 0, fEvent), alg.ShowerEnergy(&e, {&e}, fEvent));
  // Two more hits outside the shower, one below the PE threshold.
  slice.Add(Hit(5, 9, 200));
  slice.Add(Hit(6, 9, 5));
  EXPECT_NEAR(alg.HadronicDepEnergy({&e}, &slice, 0, fEvent), 2.0, 1e-6);
  EXPECT_GT(alg.HadronicEnergy({&e}, &slice, 0, fEvent), 0);
}

TEST_F(NuEEnergyAlgTest, VertexEnergySwitches)
{
  const rb::Shower s = Shower({Hit(2, 3, 100), Hit(3, 3, 50), Hit(4, 3, 50)});
  rb::Cluster slice;
  for (unsigned int i = 0; i < s.NCell(); ++i) slice.Add(s.Cell(i));
  slice.Add(Hit(1, 3, 80));  // one plane before the start
  slice.Add(Hit(0, 3, 5));   // below the threshold and in no shower: left out
  const rb::Vertex vtx(10, 10, 0, 0);
  struct Case {
    bool stdCell, uncalib;
    double e;
  };
  for (const Case c : {Case{false, false, 0}, Case{true, false, 0.8}, Case{false, true, 0.8}}) {
    SCOPED_TRACE(c.stdCell);
    auto alg = Alg(Config(false, c.stdCell, c.uncalib));
    EXPECT_NEAR(alg.VertexEnergy(&s, {&s}, &vtx, &slice, fEvent), c.e, 1e-6);
  }
}

TEST_F(NuEEnergyAlgTest, VertexEnergyPlaneFromTheVertexOrTheSlice)
{
  // Shower on planes 2-4; one slice hit before it (plane 1, 0.8 GeV), one after it (plane 6, 0.5 GeV).
  const rb::Shower s = Shower({Hit(2, 3, 100), Hit(3, 3, 50), Hit(4, 3, 50)});
  rb::Cluster slice;
  for (unsigned int i = 0; i < s.NCell(); ++i) slice.Add(s.Cell(i));
  slice.Add(Hit(1, 3, 80));
  slice.Add(Hit(6, 3, 50));
  auto alg = Alg(Config(false, true));
  // A vertex in a cell of plane 6: the shower is read from plane 4 backwards, plane 6 lies before it.
  TVector3 c;
  sGeom->Plane(6)->Cell(3)->GetCenter(c);
  const rb::Vertex inCell(c.X(), c.Y(), c.Z(), 0);
  EXPECT_NEAR(alg.VertexEnergy(&s, {&s}, &inCell, &slice, fEvent), 0.5, 1e-6);
  // A vertex in no cell: the slice's first plane (1) stands for it, the shower runs forwards.
  const rb::Vertex outside(1e5, 1e5, 1e5, 0);
  EXPECT_NEAR(alg.VertexEnergy(&s, {&s}, &outside, &slice, fEvent), 0.8, 1e-6);
}

TEST(NuEEnergyAlgResponse, AttenuationAndDataFactor)
{
  EXPECT_EQ(slid::NuEEnergyAlg::CellADCToGeV(100, geo::kXorY), 4080.5);
  EXPECT_GT(slid::NuEEnergyAlg::CellADCToGeV(100, geo::kX), slid::NuEEnergyAlg::CellADCToGeV(800, geo::kX));
  EXPECT_EQ(slid::NuEEnergyAlg::CellEDataMC(1, -5, geo::kX), 1);
  EXPECT_NEAR(slid::NuEEnergyAlg::CellEDataMC(1, 100, geo::kY), 0.0573526 + 0.707772, 1e-12);
}

}  // namespace
