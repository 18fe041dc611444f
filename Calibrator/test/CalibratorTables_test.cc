// The table-driven calibrator on a generated detector (CALIB_TEST_GDML) with the constants it
// finds by default (the build's nominal ones; for simulation on the near detector the fitted set
// of the source tree) and the build's shape tables: hits from digits, attenuation correction
// along the cell, data and simulation kept apart, time resolutions, and the digits it refuses.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "Calibrator/Calibrator.h"
#include "Calibrator/func/TableLoad.h"
#include "DAQChannelMap/DAQChannelMap.h"
#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "art/Framework/Services/Registry/ServiceRegistry.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace {

const char* const kGdml = CALIB_TEST_GDML;

art::ServiceRegistry& Services()
{
  static art::ServiceRegistry* reg = [] {
    auto* r = new art::ServiceRegistry;
    const std::string det = "{ FiducialVolumeXHi: 50 FiducialVolumeXLo: 50 FiducialVolumeYHi: 50 FiducialVolumeYLo: 50 "
                            "FiducialVolumeZHi: 50 FiducialVolumeZLo: 50 BigBoxUsed: false BigBoxRange: 0 }";
    const fhicl::ParameterSet geo = fhicl::ParameterSet::make(std::string("GDML: \"Geometry/gdml/") + kGdml +
                                                              ".gdml\" StoreTempGeo: \"/tmp\" fd: " + det +
                                                              " nd: " + det + " rozi: " + det);
    r->add(std::make_unique<geo::Geometry>(geo, r->activityRegistry()));
    r->add(std::make_unique<calib::Calibrator>(fhicl::ParameterSet::make("UseTables: true")));
    return r;
  }();
  return *reg;
}

const geo::Geometry& Geom()
{
  Services();
  return *art::ServiceHandle<geo::Geometry>();
}

const calib::Calibrator& Cal()
{
  Services();
  return *art::ServiceHandle<calib::Calibrator>();
}

/// The set the simulation's constants come from: the fitted near-detector files, else the
/// build's nominal set of the geometry.
std::string SimulationSet() { return std::string(kGdml) == "neardet-2013" ? "NearDet" : kGdml; }

/// GeV per corrected PE of diblock 1 in the simulation's scale file (meu_gev / meu).
double SimulationGeVPerPECorr()
{
  const std::string path = calib::detail::FindOnSearchPath("Calibrator/constants/" + SimulationSet() + "/abs_consts_mc.csv");
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line) && (line.empty() || line[0] == '#')) {
  }
  double meu = 0, err = 0, meuGeV = 0;
  char c1 = 0, c2 = 0;
  std::istringstream(line) >> meu >> c1 >> err >> c2 >> meuGeV;
  return meu > 0 ? meuGeV / meu : -1;
}

rawdata::RawDigit Digit(unsigned int plane, unsigned int cell, std::vector<int16_t> adc, int version, bool mc,
                        int32_t tdc = 640)
{
  rawdata::RawDigit d(daqchannelmap::DAQChannelMap::encodeLChan(Geom().DetId(), plane, cell), 0, std::move(adc), tdc);
  d.SetVersion(uint8_t(version));
  if (mc) d.SetMC();
  return d;
}

// Channels worth checking: both views, the last plane, and plane 14 of the tiny detector (read out
// at the other side) or the first muon-catcher plane of the near detector.
std::vector<std::pair<unsigned int, unsigned int>> Channels()
{
  const geo::Geometry& g = Geom();
  std::vector<std::pair<unsigned int, unsigned int>> ch = {{0, 0}, {1, 5}, {g.NPlanes() - 1, 3}};
  if (g.DetId() == onyxdaq::cnv::kNEARDET) {
    ch.push_back({g.FirstPlaneInMuonCatcher(), 2});
    ch.push_back({g.FirstPlaneInMuonCatcher() + 1, 2});
  }
  else if (g.NPlanes() > 14) ch.push_back({14, 10});
  return ch;
}

}  // namespace

TEST(CalibratorTables, CellHitFromDigit)
{
  const calib::Calibrator& cal = Cal();
  rawdata::RawDigit d = Digit(1, 5, {120}, 0, true, 64);
  d.fTDC.push_back(99);
  d.fFEBStatus = 3;
  const rb::CellHit h = cal.MakeCellHit(&d);
  EXPECT_EQ(h.Plane(), 1);
  EXPECT_EQ(h.Cell(), 5);
  EXPECT_EQ(h.View(), Geom().Plane(1)->View());
  EXPECT_EQ(h.ID(), 0);
  EXPECT_EQ(h.Channel(), d.Channel());
  EXPECT_EQ(h.DaqChannel(), 0u);
  EXPECT_EQ(h.NTDC(), 2u);
  EXPECT_EQ(h.fFEBStatus, 3);
  EXPECT_TRUE(h.IsMC());
  EXPECT_FLOAT_EQ(h.PE(), 60) << "one sample: 120 ADC at 0.5 PE per ADC";
  EXPECT_FLOAT_EQ(h.TNS(), 1000) << "64 TDC ticks of 15.625 ns";
  EXPECT_FALSE(h.GoodTiming());

  struct Case {
    const char* what;
    std::vector<int16_t> adc;
    int version;
    double pe;  // < 0: from the shape fit
    bool good;
  };
  const Case cases[] = {
    {"version 4: sample range, coarse", {10, 50, 90, 30, 20, 10, 10, 10, 10, 10, 10, 10, 10, 10}, 4, 40, false},
    {"rejected version 1: sample range, coarse", {10, 50, 90, 30}, 1, 40, false},
    {"version 3 with too few samples", {10, 50, 90}, 3, 40, false},
    {"version 3: shape fit", {10, 40, 90, 130}, 3, -1, true},
  };
  for (const Case& c : cases) {
    const rawdata::RawDigit v = Digit(2, 7, c.adc, c.version, false);
    const rb::CellHit hit = cal.MakeCellHit(&v);
    EXPECT_EQ(hit.GoodTiming(), c.good) << c.what;
    if (c.pe >= 0) {
      EXPECT_FLOAT_EQ(hit.PE(), float(c.pe)) << c.what;
      EXPECT_FLOAT_EQ(hit.TNS(), 640 * 15.625f) << c.what;
    }
    else {
      EXPECT_NEAR(hit.PE(), 0.5 * 120, 0.5 * 120 * 0.3) << c.what << ": the fitted height is near the last sample's";
      EXPECT_LT(std::fabs(hit.TNS() - 640 * 15.625), 500) << c.what;
    }
    EXPECT_FLOAT_EQ(float(cal.GetPE(hit)), hit.PE()) << c.what;
  }
  EXPECT_GT(cal.ShapeTableHitFraction(), 0);
}

TEST(CalibratorTables, RefusedDigits)
{
  const calib::Calibrator& cal = Cal();
  struct Case {
    const char* what;
    rawdata::RawDigit digit;
    std::string expected;
  };
  rawdata::RawDigit noTDC = Digit(1, 5, {100}, 0, true);
  noTDC.fTDC.clear();
  const Case cases[] = {
    {"plane outside the geometry", Digit(Geom().NPlanes(), 0, {100}, 0, true), "plane " + std::to_string(Geom().NPlanes())},
    {"cell outside the plane", Digit(0, 999, {100}, 0, true), "cell 999"},
    {"no TDC value", noTDC, "has no TDC value"},
  };
  for (const Case& c : cases) {
    try {
      cal.MakeCellHit(&c.digit);
      ADD_FAILURE() << c.what;
    }
    catch (const cet::exception& e) {
      EXPECT_EQ(e.category(), "Calibrator") << c.what;
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << c.what << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find("channel word " + std::to_string(c.digit.Channel())), std::string::npos)
        << c.what;
    }
  }
}

TEST(CalibratorTables, CorrectedPEIndependentOfPosition)
{
  // A hit whose PE follows its cell's curve has the same corrected PE wherever it lies.
  const calib::Calibrator& cal = Cal();
  for (bool isData : {false, true})
    for (const auto& [plane, cell] : Channels()) {
      const calib::AttenCurve* curve = nullptr;
      double maxW = 0;
      cal.GetAttenCurve(int(plane), int(cell), isData, curve, maxW);
      ASSERT_NE(curve, nullptr) << plane << " " << cell;
      const geo::CellGeo* geoCell = Geom().Plane(plane)->Cell(int(cell));
      double center[3];
      geoCell->GetCenter(center);
      const double mid = Geom().Plane(plane)->View() == geo::kX ? center[1] : center[0];
      double first = -1;
      for (double f : {-0.9, -0.3, 0.0, 0.5, 0.9}) {
        const double w = mid + f * geoCell->HalfL();
        rb::CellHit hit(Digit(plane, cell, {100}, 0, !isData));
        hit.SetPlane(uint16_t(plane));
        hit.SetCell(uint16_t(cell));
        hit.SetPE(float(10 * curve->MeanPEPerCmAt(calib::CurveW(*geoCell, *curve, w))));
        const rb::RecoHit r = cal.MakeRecoHit(hit, w);
        ASSERT_TRUE(r.IsCalibrated()) << plane << " " << cell << " " << w;
        if (first < 0) first = r.PECorr();
        EXPECT_NEAR(r.PECorr(), first, 1e-4 * first) << plane << " " << cell << " " << w << (isData ? " data" : " mc");
        EXPECT_NEAR(cal.GetAttenScale(hit, w) * hit.PE(), r.PECorr(), 1e-4 * first);
        EXPECT_FLOAT_EQ(r.PECorr(), float(cal.GetPECorr(hit, w)));
      }
      // Light made far from the readout arrives weaker: the correction is larger there.
      rb::CellHit hit(Digit(plane, cell, {100}, 0, !isData));
      hit.SetPlane(uint16_t(plane));
      hit.SetCell(uint16_t(cell));
      hit.SetPE(20);
      double nearEnd[3], farEnd[3];
      geoCell->GetCenter(nearEnd, geoCell->HalfL() * 0.8);
      geoCell->GetCenter(farEnd, -geoCell->HalfL() * 0.8);
      const int axis = Geom().Plane(plane)->View() == geo::kX ? 1 : 0;
      EXPECT_GT(cal.GetAttenScale(hit, farEnd[axis]), cal.GetAttenScale(hit, nearEnd[axis])) << plane << " " << cell;
    }
}

TEST(CalibratorTables, PECorrProportionalToADC)
{
  const calib::Calibrator& cal = Cal();
  for (unsigned int plane = 0; plane < Geom().NPlanes(); plane += 7)
    for (unsigned int cell = 0; cell < Geom().Plane(plane)->Ncells(); cell += 13) {
      const rawdata::RawDigit one = Digit(plane, cell, {100}, 0, true), two = Digit(plane, cell, {200}, 0, true);
      const double a = cal.GetPECorr(cal.MakeCellHit(&one), 0), b = cal.GetPECorr(cal.MakeCellHit(&two), 0);
      ASSERT_GT(a, 0) << plane << " " << cell;
      EXPECT_NEAR(b, 2 * a, 1e-5 * a) << plane << " " << cell;
    }
}

TEST(CalibratorTables, DataAndSimulationCurvesAndGeometryScan)
{
  const calib::Calibrator& cal = Cal();
  const calib::AttenCurve *data = nullptr, *mc = nullptr;
  double maxW = 0;
  cal.GetAttenCurve(1, 5, true, data, maxW);
  cal.GetAttenCurve(1, 5, false, mc, maxW);
  ASSERT_TRUE(data && mc);
  EXPECT_GE(data->chan.Plane(), 1000) << "nominal data constants are the view fallbacks";
  EXPECT_LT(mc->chan.Plane(), 1000);
  EXPECT_DOUBLE_EQ(maxW, mc->cell_length / 2);

  // The same hit, marked simulated or not, is calibrated with its own kind's curve.
  rb::CellHit hit(Digit(1, 5, {100}, 0, false));
  hit.SetPlane(1);
  hit.SetCell(5);
  hit.SetPE(50);
  rb::CellHit simulated = hit;
  simulated.SetMC();
  EXPECT_TRUE(cal.MakeRecoHit(hit, 10).IsCalibrated());
  EXPECT_TRUE(cal.MakeRecoHit(simulated, 10).IsCalibrated());

  unsigned int cells = 0, curves = 0;
  for (unsigned int p = 0; p < Geom().NPlanes(); ++p) cells += Geom().Plane(p)->Ncells();
  for (int plane = 0; plane <= 703; ++plane)
    for (int cell = 0; cell <= 383; ++cell) {
      const calib::AttenCurve* c = nullptr;
      double w = -1;
      cal.GetAttenCurve(plane, cell, true, c, w);
      if (c) {
        ++curves;
        EXPECT_GT(c->MeanPEPerCmAt(-700), -2);  // initialised: evaluating never stops
      }
      else EXPECT_EQ(w, 0);
    }
  EXPECT_EQ(curves, cells) << "a curve for every cell of the geometry and none outside it";
}

TEST(CalibratorTables, RecoHitsAndTimeResolution)
{
  const calib::Calibrator& cal = Cal();
  rb::CellHit def;  // plane 0, cell 0, no samples given, no TDC
  EXPECT_FALSE(cal.MakeRecoHit(def, 0).IsCalibrated());
  def.SetADC(0, 25);
  EXPECT_DOUBLE_EQ(cal.GetPE(def), 12.5);
  def.SetPE(float(cal.GetPE(def)));
  def.SetMC();
  const rb::RecoHit r = cal.MakeRecoHit(def, 3.5);
  ASSERT_TRUE(r.IsCalibrated());
  EXPECT_FLOAT_EQ(Geom().Plane(0)->View() == geo::kX ? r.Y() : r.X(), 3.5f);
  EXPECT_GT(r.GeV(), 0);
  EXPECT_FLOAT_EQ(r.MIP(), r.PECorr() / 40);
  EXPECT_FLOAT_EQ(r.GeV(), float(r.PECorr() * SimulationGeVPerPECorr())) << "the scale of " << SimulationSet();
  if (SimulationSet() != kGdml) {
    // The fitted files of the source tree serve the simulation: the build writes none of their
    // names, which would come first on the search path.
    for (const char* f : {"atten_consts_mc.csv", "atten_points_mc.csv", "abs_consts_mc.csv"})
      for (const std::string set : {std::string(kGdml), SimulationSet()}) {
        const std::string path = calib::detail::FindOnSearchPath("Calibrator/constants/" + set + "/" + f);
        EXPECT_TRUE(set == kGdml ? !std::ifstream(path) : path.rfind(ONYX_SOURCE_TREE "/", 0) == 0) << path;
      }
  }
  else EXPECT_FLOAT_EQ(r.GeV(), r.PECorr() * 0.0005f) << "nominal scale";
  const rb::RecoHit again = cal.MakeRecoHit(def, 3.5);
  EXPECT_EQ(again.GeV(), r.GeV());
  EXPECT_EQ(again.Z(), r.Z());

  rb::CellHit t(Digit(0, 0, {100}, 3, true));
  const double period = Geom().DetId() == onyxdaq::cnv::kNEARDET ? 125 : 500;
  t.SetPE(0);
  t.SetTNS(0, true);
  EXPECT_DOUBLE_EQ(cal.GetTimeRes(t), period / std::sqrt(12.0)) << "PE 0";
  t.SetPE(1e6);
  t.SetTNS(0, false);
  EXPECT_DOUBLE_EQ(cal.GetTimeRes(t), period / std::sqrt(12.0)) << "coarse";
  t.SetTNS(0, true);
  const double large = cal.GetTimeRes(t);
  t.SetPE(20);
  const double small = cal.GetTimeRes(t);
  EXPECT_GT(large, 0);
  EXPECT_LT(large, small);
  EXPECT_LT(small, period / std::sqrt(12.0));
}

TEST(CalibratorTables, SimulatedTimingOffsetsOnRequest)
{
  // The simulation timing source with an open window: the latest row of each DCM applies.
  const std::string csv = "/tmp/calib_tables_timing_" + std::to_string(::getpid()) + ".csv";
  {
    std::ofstream out(csv);
    out << "#dcmoffset,sigma,stats,channel,tv\n";
    for (int diblock = 1; diblock <= 4; ++diblock)
      for (int dcm = 1; dcm <= 12; ++dcm)
        out << "40,1,10," << diblock * 1000 + dcm << ",1\n60,1,10," << diblock * 1000 + dcm << ",2000000000\n";
  }
  Services();
  const calib::Calibrator applied(fhicl::ParameterSet::make("ApplyTimingOffsets: true MCTables: { TimingConstsCSV: \"" +
                                                            csv + "\" }"));
  const rawdata::RawDigit d = Digit(1, 5, {120}, 0, true, 64);
  EXPECT_FLOAT_EQ(Cal().MakeCellHit(&d).TNS(), 1000) << "off by default";
  EXPECT_FLOAT_EQ(applied.MakeCellHit(&d).TNS(), 1000 - 60);
  std::remove(csv.c_str());
}
