// The occupied-spill filter on planted events: which spills pass and the exact error lines.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "RawData/RawDigit.h"
#include "Simulation/FLSHitList.h"
#include "TLorentzVector.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Testing/TestJob.h"
#include "messagefacility/MessageLogger/MessageLogger.h"
#include "nusimdata/SimulationBase/MCTruth.h"

namespace {

simb::MCTruth WithParticles(int n) {
  simb::MCTruth t;
  for (int i = 0; i < n; ++i) {
    simb::MCParticle p(i, 13, "primary", -1, 0.105, 1);
    p.AddTrajectoryPoint(TLorentzVector(0, 0, 0, 0), TLorentzVector(0, 0, 1, 1.01));
    t.Add(p);
  }
  return t;
}

TEST(OccupiedSpillFilter, SpillsWithNothingToSimulateStopThePath) {
  struct Case {
    const char* what;
    const char* checks;
    int truths;  // -1: no collection
    std::vector<int> particles;
    int lists;   // -1: no collection
    int digits;  // -1: no collection
    bool pass;
    const char* message;
  } cases[] = {
      {"no truth", "CheckG4Gen: true CheckDAQ: true", -1, {}, 1, 1, false, "No MCTruth object. \n"},
      {"empty spill", "CheckG4Gen: true CheckDAQ: true", 0, {}, 1, 1, false, "Empty MCTruth object. \n"},
      {"first interaction empty", "CheckG4Gen: false CheckDAQ: false", 2, {0, 3}, -1, -1, false, nullptr},
      {"deposits not checked", "CheckG4Gen: false CheckDAQ: false", 1, {2}, -1, -1, true, nullptr},
      {"no deposit lists", "CheckG4Gen: true CheckDAQ: false", 1, {2}, -1, -1, false, "No FLSHit object. \n"},
      {"empty deposits before digits", "CheckG4Gen: true CheckDAQ: true", 1, {2}, 0, -1, false,
       "Empty FLSHit object. \n"},
      {"no digits", "CheckG4Gen: true CheckDAQ: true", 1, {2}, 1, -1, false, "No RawDigit object. \n"},
      {"empty digits", "CheckG4Gen: false CheckDAQ: true", 1, {2}, -1, 0, false, "Empty RawDigit object. \n"},
      {"everything present", "CheckG4Gen: true CheckDAQ: true", 1, {2}, 1, 1, true, nullptr},
  };
  for (const Case& c : cases) {
    art::test::TestJob job(std::string("process_name: F\nphysics: { filters: { busy: { module_type: OccupiedSpillFilter "
                                       "GenLabel: generator G4GenLabel: geantgen DAQLabel: daq ") +
                           c.checks + " } } producers: { mark: { module_type: SingleGen PDG: [13] P0: [1] } } "
                           "p: [ busy, mark ] }\nservices: { RandomNumberGenerator: {} }\n");
    auto& ev = job.addEvent({1, 1, 1});
    if (c.truths >= 0) {
      auto truths = std::make_unique<std::vector<simb::MCTruth>>();
      for (int i = 0; i < c.truths; ++i) truths->push_back(WithParticles(c.particles[i]));
      ev.put("generator", "", "Gen", std::move(truths));
    }
    if (c.lists >= 0) ev.put("geantgen", "", "Gen", std::make_unique<std::vector<sim::FLSHitList>>(c.lists));
    if (c.digits >= 0) ev.put("daq", "", "Gen", std::make_unique<std::vector<rawdata::RawDigit>>(c.digits));
    bool passed = false;
    job.onEvent([&](art::Event const& e) {
      art::Handle<std::vector<simb::MCTruth>> h;
      passed = e.getByLabel("mark", h) && h.isValid();
    });
    mf::MessageCapture capture(mf::ELerror);
    job.run();
    EXPECT_EQ(passed, c.pass) << c.what;
    std::string errors;
    for (const auto& m : capture.messages())
      if (m.category == "OccupiedSpillFilter") errors += m.text;
    EXPECT_EQ(errors, c.message ? c.message : "") << c.what;
  }
}

}  // namespace
