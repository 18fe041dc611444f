// The neutrino generator module in framework jobs on the far detector: spill exposure rules with
// scripted draws (exactly at the spill exposure kept, above it dropped; events-per-spill credits
// the last exposure), empty spills passed or bounded, subrun summaries, the run's geometry
// record, and equal-length records with one association each.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "SummaryData/RunData.h"
#include "SummaryData/SpillData.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Principal/Run.h"
#include "art/Testing/TestJob.h"
#include "canvas/Persistency/Common/Assns.h"
#include "canvas/Persistency/Common/FindOneP.h"
#include "nusimdata/SimulationBase/GTruth.h"
#include "nusimdata/SimulationBase/MCFlux.h"
#include "nusimdata/SimulationBase/MCTruth.h"

namespace {

const std::string kFar =
    "Geometry: { GDML: \"Geometry/gdml/fardet-2013.gdml\" ForceUseFCLOnly: false StoreTempGeo: \"/tmp\" "
    "fd: { FiducialVolumeXHi: 50 FiducialVolumeXLo: 50 FiducialVolumeYHi: 50 FiducialVolumeYLo: 50 "
    "FiducialVolumeZHi: 200 FiducialVolumeZLo: 100 BigBoxUsed: true BigBoxRange: 100 } "
    "nd: { FiducialVolumeXHi: 40 FiducialVolumeXLo: 40 FiducialVolumeYHi: 40 FiducialVolumeYLo: 40 "
    "FiducialVolumeZHi: 300 FiducialVolumeZLo: 50 BigBoxUsed: true BigBoxRange: 100 } "
    "rozi: { FiducialVolumeXHi: 20 FiducialVolumeXLo: 20 FiducialVolumeYHi: 20 FiducialVolumeYLo: 20 "
    "FiducialVolumeZHi: 50 FiducialVolumeZLo: 20 BigBoxUsed: false BigBoxRange: 0 } }";

struct Spill {
  size_t truths, fluxes, gtruths, fluxAssns, gtruthAssns;
  double pot;
  bool goodbeam;
};

struct JobResult {
  std::vector<Spill> spills;
  std::string stdoutText;
  int runDetector = -1;
  std::string runBaseName;
  size_t runGDMLSize = 0;
};

JobResult Generate(const std::string& keys, int events, int perSubRun = -1) {
  art::test::TestJob job("process_name: G\nsource: { module_type: EmptyEvent maxEvents: " + std::to_string(events) +
                         " numberEventsInSubRun: " + std::to_string(perSubRun) + " }\nservices: { " + kFar +
                         " }\nphysics: { producers: { generator: { module_type: GENIEGen TopVolume: \"vDetEnclosure\" "
                         "BeamDirection: [0, 0.0582, 0.9983] RandomSeed: 3 " +
                         keys + " } } p: [ generator ] }\n");
  JobResult r;
  job.onEvent([&](art::Event const& e) {
    auto t = e.getValidHandle<std::vector<simb::MCTruth>>("generator");
    auto f = e.getValidHandle<std::vector<simb::MCFlux>>("generator");
    auto g = e.getValidHandle<std::vector<simb::GTruth>>("generator");
    auto s = e.getValidHandle<sumdata::SpillData>("generator");
    art::FindOneP<simb::MCFlux> ff(t, e, "generator");
    art::FindOneP<simb::GTruth> fg(t, e, "generator");
    Spill sp{t->size(), f->size(), g->size(), 0, 0, s->spillpot, s->goodbeam};
    for (size_t i = 0; i < t->size(); ++i) {
      sp.fluxAssns += ff.at(i).isNonnull() && ff.at(i).key() == i;
      sp.gtruthAssns += fg.at(i).isNonnull() && fg.at(i).key() == i;
    }
    r.spills.push_back(sp);
    art::Handle<sumdata::RunData> rd;
    e.getRun().getByLabel("generator", rd);
    if (rd.isValid()) {
      r.runDetector = static_cast<int>(rd->DetId());
      r.runBaseName = rd->DetGeometryBaseName();
      r.runGDMLSize = rd->DetGDMLInfo().size();
    }
  });
  testing::internal::CaptureStdout();
  try {
    job.run();
  } catch (...) {
    testing::internal::GetCapturedStdout();
    throw;
  }
  r.stdoutText = testing::internal::GetCapturedStdout();
  return r;
}

TEST(GENIEGen, POTModeKeepsTheDrawAtTheSpillExposureAndDropsTheOneAbove) {
  // Spill 1: 4e12 + 6e12 = 1e13 (kept, complete); spill 2: 3e12, then 1.1e13 (dropped).
  const JobResult r =
      Generate("PassEmptySpills: false POTPerSpill: 1e13 ScriptedExposures: [4e12, 6e12, 3e12, 8e12]", 6, 3);
  ASSERT_EQ(r.spills.size(), 6u);
  const size_t expected[] = {2, 1, 2, 1, 2, 1};
  for (size_t i = 0; i < r.spills.size(); ++i) {
    const Spill& s = r.spills[i];
    EXPECT_EQ(s.truths, expected[i]) << "spill " << i;
    EXPECT_EQ(s.fluxes, s.truths);
    EXPECT_EQ(s.gtruths, s.truths);
    EXPECT_EQ(s.fluxAssns, s.truths);
    EXPECT_EQ(s.gtruthAssns, s.truths);
    EXPECT_DOUBLE_EQ(s.pot, 1e13);
    EXPECT_TRUE(s.goodbeam);
  }
  // One summary per subrun, each with its own 3 spills.
  size_t at = 0, summaries = 0;
  const std::string line = "This sub run has 3 total spills with an exposure of 3e+13 POT";
  while ((at = r.stdoutText.find(line, at)) != std::string::npos) ++summaries, ++at;
  EXPECT_EQ(summaries, 2u) << r.stdoutText;
  EXPECT_EQ(r.runDetector, 2);
  EXPECT_EQ(r.runBaseName, "fardet-2013");
  EXPECT_GT(r.runGDMLSize, 1000u);
}

TEST(GENIEGen, SpillExposureRulesPerMode) {
  struct Case {
    const char* what;
    std::string keys;
    size_t truths;
    double pot;
  } cases[] = {
      {"events per spill credits the last reported exposure",
       "PassEmptySpills: false EventsPerSpill: 2 ScriptedExposures: [1e12, 2e12]", 2, 3e12},
      {"empty spill passed in POT mode", "PassEmptySpills: true POTPerSpill: 1e13 ScriptedExposures: [-2e13]", 0, 1e13},
  };
  for (const Case& c : cases) {
    const JobResult r = Generate(c.keys, 1);
    ASSERT_EQ(r.spills.size(), 1u) << c.what;
    EXPECT_EQ(r.spills[0].truths, c.truths) << c.what;
    EXPECT_EQ(r.spills[0].fluxes, c.truths) << c.what;
    EXPECT_DOUBLE_EQ(r.spills[0].pot, c.pot) << c.what;
  }
}

TEST(GENIEGen, SpillsThatNeverKeepAnInteractionStopTheJobNamingTheBound) {
  try {
    Generate("PassEmptySpills: false POTPerSpill: 1e13 MaxEmptySpills: 1000 ScriptedExposures: [-2e13]", 1);
    ADD_FAILURE() << "no exception";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("1000 consecutive spills kept no interaction"), std::string::npos) << e.what();
  }
  for (const char* bad : {"TopVolume: \"vNoSuchVolume\"", "MaxEmptySpills: 0"}) {
    try {
      Generate(std::string("PassEmptySpills: true ") + bad, 1);
      ADD_FAILURE() << bad;
    } catch (const std::exception& e) {
      SUCCEED() << e.what();
    }
  }
}

}  // namespace

#include "GeometryObjects/CoordinateTransformation.h"
#include "fhiclcpp/make_ParameterSet.h"

namespace {

TEST(GeneratorPrologs, BeamFrameKeysAgreeWithTheCoordinateTransformation) {
  fhicl::ParameterSet ps;
  fhicl::make_ParameterSet("#include \"EventGenerator/genie.fcl\"\nfd: @local::standard_genie_fd\n"
                           "nd: @local::standard_genie_nd\n", ps);
  struct Case {
    const char* table;
    unsigned detector;
  } cases[] = {{"fd", 2}, {"nd", 1}};
  for (const Case& c : cases) {
    const auto p = ps.get<fhicl::ParameterSet>(c.table);
    const auto rot = p.get<std::vector<double>>("BeamFrameRotation");
    const auto trans = p.get<std::vector<double>>("BeamFrameTranslation");
    const auto dir = p.get<std::vector<double>>("BeamDirection");
    ASSERT_EQ(rot.size(), 9u);
    ASSERT_EQ(trans.size(), 3u);
    geo::CoordinateTransformation ct(c.detector, geo::BEAMTYPE_TARN);
    // Detector points through the configured frame and through the transformation.
    for (const auto& d : std::vector<std::vector<double>>{{0, 0, 0}, {100, -200, 3000}, {-700, 650, 5900}}) {
      double in[3] = {d[0], d[1], d[2]}, out[3];
      ASSERT_TRUE(ct.transformDetectorToBeamCoordinates(in, out));
      for (int i = 0; i < 3; ++i) {
        const double mine = trans[i] + rot[3 * i] * d[0] + rot[3 * i + 1] * d[1] + rot[3 * i + 2] * d[2];
        EXPECT_NEAR(mine, out[i], 1e-6 * (1 + std::abs(out[i]))) << c.table << " axis " << i;
      }
    }
    // The beam direction in the detector frame is the beam axis taken back through the rotation.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(dir[i], rot[6 + i], 1e-9) << c.table;
  }
}

TEST(GeneratorPrologs, SamplesGenerateOnTheFarDetector) {
  for (const char* sample : {"genie_fd_nominal", "genie_fd_swap", "genie_fd_nc"}) {
    art::test::TestJob job(std::string("#include \"EventGenerator/genie.fcl\"\nprocess_name: G\nsource: { module_type: "
                                       "EmptyEvent maxEvents: 2 }\nservices: { ") +
                           kFar + " }\nphysics: { producers: { generator: @local::" + sample +
                           " } p: [ generator ] }\n");
    size_t n = 0;
    bool nc = true, nue = true;
    job.onEvent([&](art::Event const& e) {
      for (const auto& t : *e.getValidHandle<std::vector<simb::MCTruth>>("generator")) {
        ++n;
        nc = nc && t.GetNeutrino().CCNC() == 1;
        nue = nue && std::abs(t.GetNeutrino().Nu().PdgCode()) == 12;
      }
    });
    testing::internal::CaptureStdout();
    job.run();
    testing::internal::GetCapturedStdout();
    EXPECT_GT(n, 0u) << sample;
    if (std::string(sample) == "genie_fd_nc") EXPECT_TRUE(nc);
    if (std::string(sample) == "genie_fd_swap") EXPECT_TRUE(nue);
  }
}

}  // namespace
