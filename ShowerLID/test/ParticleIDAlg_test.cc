// Shower identification on the far-detector geometry with a calibration of 100 PE per GeV and
// reference distributions made in memory: the plane map and its divisor, reading a backward
// shower, energy-bin weights, positions beyond the table, the inverse profile's own store, the
// per-shower cache, transverse bands, and the shape variables.
#include "ShowerLID/ParticleIDAlg.h"

#include <cmath>
#include <deque>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "GeometryObjects/test/GeometryFixture.h"
#include "ShowerLID/NuEEnergyAlg.h"
#include "cetlib_except/exception.h"

namespace {

// ShowerEnergy of a shower centred on x = y = 0 is its deposit over this factor.
constexpr double kECorr = 0.562343;

class ParticleIDAlgTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { sGeom = new geo::GeometryBase(geotest::Config(geotest::Gdml("fardet-2013"))); }
  static void TearDownTestSuite()
  {
    delete sGeom;
    sGeom = nullptr;
  }

  void SetUp() override
  {
    fhicl::ParameterSet p;
    p.put("CorAbsCell", false);
    p.put("UseStdCellE", false);
    p.put("CorDataCell", false);
    p.put("UseUncalibHits", false);
    p.put("PEThreshold", 0.0);
    fNuE = std::make_unique<slid::NuEEnergyAlg>(p, *sGeom, [](const rb::CellHit& h, double) {
      rb::RecoHit r;
      r.SetPECorr(h.PE());
      r.SetMIP(h.PE() / 30);
      r.SetGeV(h.PE() / 100);
      return r;
    });
    fAlg = std::make_unique<slid::ParticleIDAlg>(fhicl::ParameterSet(), onyxdaq::cnv::kFARDET, fNuE.get(), false,
                                                 *sGeom);
  }

  art::Ptr<rb::CellHit> Hit(unsigned short plane, unsigned short cell, double gev)
  {
    rb::CellHit& h = fHits.emplace_back();
    h.SetPlane(plane);
    h.SetCell(cell);
    h.SetView(sGeom->Plane(plane)->View());
    h.SetChannel(1000u * plane + cell);
    h.SetPE(static_cast<float>(gev * 100));
    h.SetADC(0, 400);
    return art::Ptr<rb::CellHit>(art::ProductID(3), &h, fHits.size() - 1);
  }
  rb::Shower& Shower(const std::vector<art::Ptr<rb::CellHit>>& hits, TVector3 start, TVector3 dir, double length,
                     int id = 0)
  {
    art::PtrVector<rb::CellHit> cells;
    for (const auto& h : hits) cells.push_back(h);
    rb::Prong p(cells, start, dir, id);
    return fShowers.emplace_back(p, id, length);
  }
  // One hit per plane in [first, last] at `cell`, each of `gev`.
  std::vector<art::Ptr<rb::CellHit>> Planes(unsigned short first, unsigned short last, unsigned short cell, double gev)
  {
    std::vector<art::Ptr<rb::CellHit>> hits;
    for (unsigned short p = first; p <= last; ++p) hits.push_back(Hit(p, cell, gev));
    return hits;
  }
  static double PlaneZ(unsigned int plane)
  {
    TVector3 c;
    sGeom->Plane(plane)->Cell(0)->GetCenter(c);
    return c.Z();
  }
  static double Depth(unsigned int plane) { return 2 * sGeom->Plane(plane)->Cell(0)->HalfD(); }

  // Every longitudinal (or transverse) histogram of hypothesis h: 100 bins over [0, 0.1] GeV/cm
  // with 100 entries, so the probability is the content, here content(energy bin, position, x).
  void Fill(slid::DedxParticleType h, bool transverse, const std::function<double(int, int, double)>& content,
            slid::ParticleIDAlg* alg = nullptr)
  {
    if (!alg) alg = fAlg.get();
    const int n = transverse ? slid::kNumTransversePlane : slid::kNumLongitudinalPlane;
    for (int r = 0; r < slid::kNumXYRegion; ++r)
      for (int e = 0; e < slid::kNumEnergyBin; ++e)
        for (int j = 0; j < n; ++j) {
          auto hist = std::make_unique<TH1D>("", "", 100, 0, 0.1);
          for (int b = 1; b <= 100; ++b) hist->SetBinContent(b, content(e, j, hist->GetBinCenter(b)));
          hist->SetEntries(100);
          hist->SetDirectory(nullptr);
          if (transverse)
            alg->Distribution(h).SetTransversePlaneCellDedxHist(r, e, j, std::move(hist));
          else
            alg->Distribution(h).SetLongitudinalPlaneHitDedxHist(r, e, j, std::move(hist));
        }
  }

  static geo::GeometryBase* sGeom;
  std::deque<rb::CellHit> fHits;
  std::deque<rb::Shower> fShowers;
  std::unique_ptr<slid::NuEEnergyAlg> fNuE;
  std::unique_ptr<slid::ParticleIDAlg> fAlg;
  const art::EventID fEvent{1, 1, 1};
};

geo::GeometryBase* ParticleIDAlgTest::sGeom = nullptr;

TEST_F(ParticleIDAlgTest, PlaneMapCoversThePlaneRangeAndDividesByIt)
{
  Fill(slid::kELECTRON, false, [](int, int j, double) { return 0.5 + 0.01 * j; });
  // Hits on three of the planes 100..109.
  const rb::Shower& s = Shower({Hit(100, 50, 0.1), Hit(103, 50, 0.1), Hit(109, 50, 0.1)}, TVector3(0, 0, PlaneZ(100)),
                               TVector3(0, 0, 1), 60);
  double expected = 0;
  for (int k = 0; k < 10; ++k) expected += std::log(0.5 + 0.01 * k);
  EXPECT_NEAR(fAlg->DedxLongLL(slid::kELECTRON, &s, {&s}, fEvent), expected / 10, 1e-9);
  EXPECT_NEAR(fAlg->PlaneLongDedx(0), 0.1 / kECorr / Depth(100), 1e-9);
  EXPECT_EQ(fAlg->PlaneLongDedx(1), 0);  // plane 101 has no hit
  EXPECT_EQ(fAlg->PlaneLongDedx(10), -1);
}

TEST_F(ParticleIDAlgTest, BackwardShowerStartsAtItsLastPlaneAndScalesPositions)
{
  Fill(slid::kELECTRON, false, [](int, int j, double) { return 0.2 + 0.01 * j; });
  std::vector<art::Ptr<rb::CellHit>> hits = Planes(100, 109, 50, 0.05);
  hits.back() = Hit(109, 50, 0.2);  // plane 109 stands out
  const TVector3 dir(std::sqrt(0.75), 0, -0.5);
  const rb::Shower& s = Shower(hits, TVector3(-30, 0, PlaneZ(109)), dir, 100);
  double expected = 0;
  for (int k = 0; k < 10; ++k) expected += std::log(0.2 + 0.01 * (2 * k));
  EXPECT_NEAR(fAlg->DedxLongLL(slid::kELECTRON, &s, {&s}, fEvent), expected / 10, 1e-9);
  EXPECT_NEAR(fAlg->PlaneLongDedx(0), 0.2 / kECorr / (Depth(109) / 0.5), 1e-9);
}

TEST_F(ParticleIDAlgTest, EnergyBinsAndTheirWeights)
{
  struct Case {
    double gev;
    int bin0, bin1;
    double e0, e1;
  };
  const Case cases[] = {
    {0.3, 0, 1, 0.175, 0.2}, {2.2, 4, 5, 0.2, 0.3}, {6.0, 10, 10, 1.0, -1.0}, {0.1, 0, 0, -0.025, 0.025}};
  // Bin g reads probability g + 1.
  Fill(slid::kPHOTON, false, [](int g, int, double) { return g + 1.0; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gev);
    const rb::Shower& s = Shower({Hit(200, 50, c.gev * kECorr)}, TVector3(0, 0, PlaneZ(200)), TVector3(0, 0, 1), 5,
                                 static_cast<int>(fShowers.size()));
    const double ll = fAlg->DedxLongLL(slid::kPHOTON, &s, {&s}, fEvent);
    EXPECT_EQ(fAlg->EnergyBin0(), c.bin0);
    EXPECT_EQ(fAlg->EnergyBin1(), c.bin1);
    EXPECT_NEAR(fAlg->EnergyDistance0(), c.e0, 1e-6);
    EXPECT_NEAR(fAlg->EnergyDistance1(), c.e1, 1e-6);
    const double p = c.bin0 == c.bin1 ? c.bin0 + 1 : (c.e1 * (c.bin0 + 1) + c.e0 * (c.bin1 + 1)) / (c.e0 + c.e1);
    EXPECT_NEAR(ll, std::log(p), 1e-6);
  }
}

TEST_F(ParticleIDAlgTest, PositionsBeyondTheTableCountWithoutInformation)
{
  Fill(slid::kMUON, false, [](int, int, double) { return 0.5; });
  // |Dir.z| = 0.05: position k reads table position 20k, beyond 199 from k = 10 on.
  const TVector3 dir(std::sqrt(1 - 0.05 * 0.05), 0, 0.05);
  const rb::Shower& s = Shower(Planes(300, 314, 50, 0.1), TVector3(-100, 0, PlaneZ(300)), dir, 1800);
  EXPECT_NEAR(fAlg->DedxLongLL(slid::kMUON, &s, {&s}, fEvent), 10 * std::log(0.5) / 15, 1e-9);

  // A shower across the beam (Dir.z = 0) reads position 0 for its first plane and nothing after.
  const rb::Shower& across = Shower(Planes(300, 301, 50, 0.1), TVector3(-100, 0, PlaneZ(300)), TVector3(1, 0, 0), 50, 7);
  EXPECT_NEAR(fAlg->DedxLongLL(slid::kMUON, &across, {&across}, fEvent), std::log(0.5) / 2, 1e-9);
}

TEST_F(ParticleIDAlgTest, InverseProfileKeepsItsOwnStore)
{
  // The probability grows with dE/dx and with the position (not separably, so order matters).
  auto content = [](int, int j, double x) { return 0.5 * j + (x + 0.001) * 100; };
  Fill(slid::kELECTRON, false, content);
  std::vector<art::Ptr<rb::CellHit>> hits = {Hit(100, 50, 0.02), Hit(101, 50, 0.05), Hit(102, 50, 0.2)};
  const rb::Shower& s = Shower(hits, TVector3(0, 0, PlaneZ(100)), TVector3(0, 0, 1), 20);
  const rb::Shower& one = Shower({Hit(120, 50, 0.1)}, TVector3(0, 0, PlaneZ(120)), TVector3(0, 0, 1), 5, 1);

  const double forward = fAlg->DedxLongLL(slid::kELECTRON, &s, {&s}, fEvent);
  const double inverse = fAlg->DedxInverseLongLL(slid::kELECTRON, &s, {&s}, fEvent);
  EXPECT_NE(forward, inverse);
  EXPECT_FLOAT_EQ(fAlg->fPartLongLL.at(slid::kELECTRON), forward);

  slid::ParticleIDAlg other(fhicl::ParameterSet(), onyxdaq::cnv::kFARDET, fNuE.get(), false, *sGeom);
  Fill(slid::kELECTRON, false, content, &other);
  EXPECT_FLOAT_EQ(other.DedxInverseLongLL(slid::kELECTRON, &s, {&s}, fEvent), inverse);
  EXPECT_FLOAT_EQ(other.DedxLongLL(slid::kELECTRON, &s, {&s}, fEvent), forward);

  EXPECT_EQ(other.DedxLongLL(slid::kELECTRON, &one, {&one}, fEvent),
            other.DedxInverseLongLL(slid::kELECTRON, &one, {&one}, fEvent));
}

TEST_F(ParticleIDAlgTest, SameIdEventAndCollectionKeepTheCache)
{
  Fill(slid::kELECTRON, false, [](int, int, double x) { return (x + 0.001) * 100; });
  const rb::Shower& a = Shower({Hit(100, 50, 0.1)}, TVector3(0, 0, PlaneZ(100)), TVector3(0, 0, 1), 5, 4);
  const rb::Shower& b = Shower({Hit(100, 50, 0.3)}, TVector3(0, 0, PlaneZ(100)), TVector3(0, 0, 1), 5, 4);
  const double first = fAlg->DedxLongLL(slid::kELECTRON, &a, {&a}, fEvent);
  EXPECT_FLOAT_EQ(fAlg->DedxLongLL(slid::kELECTRON, &b, {&a}, fEvent), first);
  // Another event, or another collection, sets the shower up again.
  EXPECT_NE(fAlg->DedxLongLL(slid::kELECTRON, &b, {&a}, art::EventID(1, 1, 2)), first);
  EXPECT_FLOAT_EQ(fAlg->DedxLongLL(slid::kELECTRON, &a, {&a, &b}, fEvent), first);

  // The last shower set up may be gone with its event: the next call must not read it.
  auto gone = std::make_unique<rb::Shower>(b);
  fAlg->DedxLongLL(slid::kELECTRON, gone.get(), {gone.get()}, art::EventID(1, 1, 3));
  gone.reset();
  EXPECT_FLOAT_EQ(fAlg->DedxLongLL(slid::kELECTRON, &a, {&a}, art::EventID(1, 1, 4)), first);
}

TEST_F(ParticleIDAlgTest, TransverseBandsAroundTheCentroid)
{
  Fill(slid::kELECTRON, true, [](int, int, double) { return 0.25; });
  // One plane, one hit: the centroid is the cell's middle, band 0 takes half the hit on each side.
  const rb::Shower& s = Shower({Hit(100, 50, 0.1)}, TVector3(0, 0, PlaneZ(100)), TVector3(0, 0, 1), 8);
  EXPECT_NEAR(fAlg->DedxTransLL(slid::kELECTRON, &s, {&s}, fEvent), std::log(0.25), 1e-9);
  EXPECT_NEAR(fAlg->PlaneTransDedx(0), 0.1 / 8, 1e-9);
  EXPECT_EQ(fAlg->PlaneTransDedx(1), 0);
  EXPECT_EQ(fAlg->PlaneTransDedx(20), -1);
  EXPECT_EQ(fAlg->PlaneCentroid(0), 50.5);
  EXPECT_EQ(fAlg->PlaneCentroid(1), 9999);

  // Hits without energy: no centroid, no band with a path, log-likelihood 0.
  const rb::Shower& dark = Shower({Hit(100, 50, 0), Hit(101, 50, 0)}, TVector3(0, 0, PlaneZ(100)), TVector3(0, 0, 1), 8, 2);
  EXPECT_EQ(fAlg->DedxTransLL(slid::kELECTRON, &dark, {&dark}, fEvent), 0);
  EXPECT_EQ(fAlg->PlaneCentroid(0), -999);
  EXPECT_EQ(fAlg->PlaneTransDedx(0), -1);
}

TEST_F(ParticleIDAlgTest, ShowerWithoutHitsHasAnEmptySetUp)
{
  Fill(slid::kELECTRON, false, [](int, int, double) { return 0.5; });
  const rb::Shower& empty = Shower({}, TVector3(0, 0, 100), TVector3(0, 0, 1), 0);
  EXPECT_EQ(fAlg->DedxLongLL(slid::kELECTRON, &empty, {&empty}, fEvent), 0);
  EXPECT_EQ(fAlg->DedxTransLL(slid::kELECTRON, &empty, {&empty}, fEvent), 0);
  EXPECT_EQ(fAlg->PlaneLongDedx(0), -1);
  EXPECT_EQ(fAlg->GetMIPPlanes(&empty, {&empty}, fEvent), 0);
  EXPECT_EQ(fAlg->ShowerAsym(), 1);
}

TEST_F(ParticleIDAlgTest, GapAndPointDistance)
{
  const rb::Shower& s = Shower({Hit(100, 50, 0.1)}, TVector3(0, 0, 100), TVector3(0, 0, 1), 50);
  EXPECT_NEAR(fAlg->GetGapVertexToShowerStart(&s, TVector3(0, 0, 90), fEvent), 10, 1e-9);
  EXPECT_NEAR(fAlg->GetGapVertexToShowerStart(&s, TVector3(3, 0, 100), fEvent), 3, 1e-9);
  EXPECT_NEAR(fAlg->PointDoca(TVector3(3, 4, 0), TVector3(0, 0, 0), TVector3(0, 0, 1e-6)), 5, 1e-9);
}

TEST_F(ParticleIDAlgTest, Pi0PartnerNearestTheMass)
{
  const double z = PlaneZ(100);
  auto shower = [&](double gev, TVector3 dir, int id) -> const rb::Shower& {
    return Shower({Hit(100, 50, gev * kECorr)}, TVector3(0, 0, z), dir, 0, id);
  };
  const rb::Shower& a = shower(0.1, TVector3(1, 0, 0), 0);
  const rb::Shower& b = shower(0.1, TVector3(0, 1, 0), 1);
  // m² = 2·0.1·E·(1 − cos 90°): 0.16² for E = 0.128, 0.155² for E = 0.120125.
  const rb::Shower& far = shower(0.128, TVector3(0, 0, 1), 2);
  const rb::Shower& near = shower(0.120125, TVector3(0, 0, 1), 3);
  EXPECT_NEAR(fAlg->Pi0Mass({&a, &b}, 0, fEvent), std::sqrt(0.02), 1e-6);
  EXPECT_EQ(fAlg->Pi0SecondPhoton({&a, &b}, 0, fEvent), 1);
  // A later partner replaces an earlier one only when strictly nearer 0.15 GeV: 0.155 does,
  // 0.16 does not (0.01 away against 0.0086).
  EXPECT_NEAR(fAlg->Pi0Mass({&a, &b, &near}, 0, fEvent), 0.155, 1e-6);
  EXPECT_EQ(fAlg->Pi0SecondPhoton({&a, &b, &near}, 0, fEvent), 2);
  EXPECT_NEAR(fAlg->Pi0Mass({&a, &b, &far}, 0, fEvent), std::sqrt(0.02), 1e-6);
  EXPECT_EQ(fAlg->Pi0SecondPhoton({&a, &b, &far}, 0, fEvent), 1);

  slid::ParticleIDAlg fresh(fhicl::ParameterSet(), onyxdaq::cnv::kFARDET, fNuE.get(), false, *sGeom);
  EXPECT_EQ(fresh.Pi0Mass({&a}, 0, fEvent), 0);
  EXPECT_EQ(fresh.Pi0SecondPhoton({&a}, 0, fEvent), -5);
  EXPECT_THROW(fresh.Pi0Mass({&a}, 1, fEvent), std::out_of_range);
}

TEST_F(ParticleIDAlgTest, MipPlanesAmongTheFirstTwenty)
{
  // 0.002 GeV/cm in every plane (the plane energy is divided by the absolute-scale factor).
  const double gev = 0.002 * Depth(100) * kECorr;
  for (auto [planes, mips] : {std::pair{25, 20}, std::pair{3, 3}}) {
    const rb::Shower& s = Shower(Planes(100, static_cast<unsigned short>(100 + planes - 1), 50, gev),
                                 TVector3(0, 0, PlaneZ(100)), TVector3(0, 0, 1), 6.0 * planes, planes);
    EXPECT_EQ(fAlg->GetMIPPlanes(&s, {&s}, fEvent), mips) << planes << " planes";
  }
  EXPECT_EQ(fAlg->GetMIPPlanes(nullptr, {}, fEvent), 0);
}

TEST_F(ParticleIDAlgTest, RadiusAxisPointsAndAsymmetry)
{
  TVector3 centre;
  sGeom->Plane(100)->Cell(50)->GetCenter(centre);
  const bool xView = sGeom->Plane(100)->View() == geo::kX;
  // The axis 3 cm beside the cell's readout line.
  const TVector3 start = xView ? TVector3(centre.X() + 3, -20, PlaneZ(100)) : TVector3(10, centre.Y() + 3, PlaneZ(100));
  const rb::Shower& s = Shower({Hit(100, 50, 0.1), Hit(102, 50, 0.1)}, start, TVector3(0, 0, 1), 20);
  EXPECT_NEAR(fAlg->Radius({&s}, 0, fEvent), 3, 1e-6);
  EXPECT_NEAR(fAlg->PlaneRadius(0), 3, 1e-6);
  EXPECT_EQ(fAlg->PlaneRadius(1), 0);  // plane 101 has no hit
  EXPECT_EQ(fAlg->PlaneRadius(3), -1);
  const TVector3 axis = fAlg->PlaneHitXYZ(2);
  EXPECT_NEAR(axis.X(), start.X(), 1e-9);
  EXPECT_NEAR(axis.Y(), start.Y(), 1e-9);
  EXPECT_EQ(axis.Z(), PlaneZ(102));
  EXPECT_EQ(fAlg->PlaneHitXYZ(3), TVector3(0, 0, 0));
  // Hits of one view only: no consecutive planes of different views.
  EXPECT_EQ(fAlg->ShowerAsym(), 1);
  EXPECT_EQ(fAlg->InertiaXYZ(), TVector3(0, 0, 0));

  // Both views, hits spread along one transverse axis: elongated, asymmetry near 1 but below.
  const rb::Shower& t = Shower({Hit(100, 40, 0.1), Hit(100, 60, 0.1), Hit(101, 50, 0.1)}, TVector3(0, 0, PlaneZ(100)),
                               TVector3(0, 0, 1), 20, 3);
  fAlg->SetShower(&t, {&t}, fEvent);
  EXPECT_GT(fAlg->InertiaXYZ().X(), fAlg->InertiaXYZ().Y());
  EXPECT_GE(fAlg->InertiaXYZ().Y(), 0);
  EXPECT_GT(fAlg->ShowerAsym(), 0);
  EXPECT_LE(fAlg->ShowerAsym(), 1);
}

TEST_F(ParticleIDAlgTest, DetectorsAndLibraryFiles)
{
  fhicl::ParameterSet p;
  p.put("LibraryPath", std::string("/nonexistent/lib/"));
  p.put("HistFDDedxElectron", std::string("e_fd.root"));
  p.put("HistNDDedxElectron", std::string("e_nd.root"));
  const geo::GeometryBase& geom = *sGeom;
  try {
    slid::ParticleIDAlg alg(p, static_cast<onyxdaq::cnv::DetId>(5), nullptr, true, geom);
    FAIL() << "detector 5 accepted";
  }
  catch (const cet::exception& e) {
    EXPECT_EQ(e.category(), "DetectorTypeNotDefined");
    EXPECT_NE(std::string(e.what()).find("Detector type 5 not recognized.  See cascade_likelihood_assembler_module for "
                                         "list of defined algorithms.  Only onyxdaq::cnv::DetId::kNEARDET, kFARDET, "
                                         "kROZI defined."),
              std::string::npos)
        << e.what();
  }
  try {
    slid::ParticleIDAlg alg(p, onyxdaq::cnv::kNEARDET, nullptr, true, geom);
    FAIL() << "missing file accepted";
  }
  catch (const cet::exception& e) {
    EXPECT_EQ(e.category(), "FileNotOpen");
    EXPECT_NE(std::string(e.what()).find("/nonexistent/lib/e_nd.root"), std::string::npos) << e.what();
  }
}

}  // namespace
