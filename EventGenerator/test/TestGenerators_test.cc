// The particle gun and the cosmic-muon generator in framework jobs: the gun's particle and its
// transport through the driver, its configuration errors, and the cosmic rate, charge ratio and
// zenith-angle distribution over a plane the size of the far detector's top.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "G4Track.hh"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Testing/TestJob.h"
#include "cetlib_except/exception.h"
#include "nusimdata/SimulationBase/MCTruth.h"
#include "nutools/G4Base/G4Helper.h"
#include "nutools/G4Base/UserActionManager.h"

namespace {

std::vector<simb::MCTruth> RunJob(const std::string& module, int events) {
  art::test::TestJob job("process_name: G\nsource: { module_type: EmptyEvent maxEvents: " + std::to_string(events) +
                         " }\nservices: { RandomNumberGenerator: {} }\nphysics: { producers: { gen: " + module +
                         " } p: [ gen ] }\n");
  std::vector<simb::MCTruth> out;
  job.onEvent([&](art::Event const& e) {
    art::Handle<std::vector<simb::MCTruth>> h;
    e.getByLabel("gen", h);
    out.insert(out.end(), h->begin(), h->end());
  });
  job.run();
  return out;
}

struct Tracks : g4b::UserAction {
  std::vector<int>* codes;
  explicit Tracks(std::vector<int>* c) : codes(c) {}
  void PreTrackingAction(const G4Track* t) override {
    if (t->GetParentID() == 0) codes->push_back(t->GetDefinition()->GetPDGEncoding());
  }
};

TEST(SingleGen, GunParticleIsTransportedByTheDriver) {
  const auto truths = RunJob("{ module_type: SingleGen PDG: [-13] P0: [2.0] X0: [10] Y0: [-20] Z0: [30] "
                          "Theta0XZ: [10] Seed: 5 }",
                          3);
  ASSERT_EQ(truths.size(), 3u);
  for (const auto& t : truths) {
    EXPECT_EQ(t.Origin(), simb::kSingleParticle);
    ASSERT_EQ(t.NParticles(), 1);
    const auto& mu = t.GetParticle(0);
    EXPECT_EQ(mu.PdgCode(), -13);
    EXPECT_EQ(mu.StatusCode(), 1);
    EXPECT_NEAR(mu.P(), 2.0, 1e-9);
    EXPECT_NEAR(std::atan2(mu.Px(), mu.Pz()) * 180 / M_PI, 10, 1e-9);
    EXPECT_DOUBLE_EQ(mu.Vz(), 30);
  }
  const char* build = std::getenv("ONYX_BUILD_DIR");
  auto* uam = g4b::UserActionManager::Instance();
  uam->Clear();
  std::vector<int> codes;
  uam->AddAndAdoptAction(new Tracks(&codes));
  g4b::G4Helper helper("", "QGSP_BERT", std::string(build ? build : ".") + "/Geometry/gdml/far-tiny16.gdml");
  helper.InitPhysics();
  helper.SetUserAction();
  EXPECT_TRUE(helper.G4Run(&truths[0]));
  EXPECT_EQ(codes, std::vector<int>{-13});
  uam->Clear();
}

TEST(SingleGen, ConfigurationErrorsNameTheKey) {
  struct Case {
    const char* what;
    std::string config;
    const char* expected;
  } cases[] = {
      {"monopole without its physics", "PDG: [42] P0: [1]", "MonopolePhysics"},
      {"list length", "PDG: [13, 211] P0: [1, 2, 3]", "\"P0\" needs 1 or 2"},
      {"unknown code", "PDG: [77777] P0: [1]", "77777"},
      {"distribution", "PDG: [13] P0: [1] PDist: 3", "\"PDist\""},
  };
  for (const Case& c : cases) {
    try {
      RunJob("{ module_type: SingleGen " + c.config + " }", 1);
      ADD_FAILURE() << c.what;
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << c.what << ": " << e.what();
    }
  }
  const auto mono = RunJob("{ module_type: SingleGen PDG: [42] P0: [100] MonopolePhysics: true MonopoleMass: 500 }", 1);
  EXPECT_DOUBLE_EQ(mono[0].GetParticle(0).Mass(), 500);
}

TEST(CosmicsGen, RateChargeRatioAndZenithAngleOverTheFarDetectorTop) {
  // 15.6 m x 60.26 m = 940 m2; 500 us at 1 per cm2 per minute: 78.3 muons per event.
  const int events = 200;
  const auto truths = RunJob("{ module_type: CosmicsGen Seed: 3 PlaneY: 800 PlaneXMin: -780 PlaneXMax: 780 "
                          "PlaneZMin: 0 PlaneZMax: 6026 TimeWindow: 500000 }",
                          events);
  const double expected = 1.0 / 60 * 1560 * 6026 * 500e-6;
  long n = 0, plus = 0;
  double sumCos = 0;
  for (const auto& t : truths) {
    EXPECT_EQ(t.Origin(), simb::kCosmicRay);
    for (int i = 0; i < t.NParticles(); ++i) {
      const auto& mu = t.GetParticle(i);
      ++n;
      if (mu.PdgCode() == -13) ++plus;
      EXPECT_LT(mu.Py(), 0);
      EXPECT_GE(mu.T(), 0);
      EXPECT_LE(mu.T(), 500000);
      EXPECT_GE(mu.E(), 1.0 - 1e-9);
      sumCos += -mu.Py() / mu.P();
    }
  }
  const double mean = double(n) / events;
  EXPECT_NEAR(mean, expected, 3 * std::sqrt(expected / events));
  const double ratio = double(plus) / (n - plus);
  EXPECT_NEAR(ratio, 1.27, 3 * 1.27 * std::sqrt(1.0 / plus + 1.0 / (n - plus)));
  // cos θ through a horizontal plane follows cos³θ: mean 0.8, standard deviation 0.163.
  EXPECT_NEAR(sumCos / n, 0.8, 3 * 0.163 / std::sqrt(double(n)));
}

}  // namespace
