// Event-flow semantics the user actions rely on: callback order, track ids, stacking rules,
// track-status requests and recovery from an exception in an action.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "G4StackManager.hh"
#include "G4Step.hh"
#include "G4Track.hh"
#include "G4UserEventAction.hh"
#include "G4UserStackingAction.hh"
#include "G4UserSteppingAction.hh"
#include "G4UserTrackingAction.hh"
#include "G4TestSupport.hh"

namespace {

// One object serving as all four event-level action kinds, logging every callback.
class Recorder : public G4UserEventAction,
                 public G4UserStackingAction,
                 public G4UserTrackingAction,
                 public G4UserSteppingAction {
 public:
  std::vector<std::string> log;
  std::function<G4ClassificationOfNewTrack(G4Track*)> classify;
  std::function<void(const G4Step*)> onStep;
  std::function<void(G4StackManager*)> onNewStage;
  bool logSteps = false;

  void BeginOfEventAction(const G4Event* e) override { log.push_back("BeginEvent " + std::to_string(e->GetEventID())); }
  void EndOfEventAction(const G4Event* e) override { log.push_back("EndEvent " + std::to_string(e->GetEventID())); }
  void PrepareNewEvent() override { log.push_back("PrepareNewEvent"); }
  void NewStage() override {
    log.push_back("NewStage");
    if (onNewStage) onNewStage(stackManager);
  }
  G4ClassificationOfNewTrack ClassifyNewTrack(const G4Track* t) override {
    log.push_back("Classify " + Name(t));
    return classify ? classify(const_cast<G4Track*>(t)) : fUrgent;
  }
  void PreUserTrackingAction(const G4Track* t) override { log.push_back("Pre " + Name(t)); }
  void PostUserTrackingAction(const G4Track* t) override { log.push_back("Post " + Name(t)); }
  void UserSteppingAction(const G4Step* s) override {
    if (logSteps) log.push_back("Step " + Name(s->GetTrack()));
    if (onStep) onStep(s);
  }
  static std::string Name(const G4Track* t) {
    return std::to_string(t->GetTrackID()) + ":" + t->GetDefinition()->GetParticleName();
  }
  // Only the track-level entries (no steps), for compact expectations.
  std::string Summary() const {
    std::ostringstream out;
    for (const auto& l : log) out << l << "\n";
    return out.str();
  }
};

struct Fixture {
  g4test::Setup setup{g4test::DetectorFile("far-tiny16.gdml")};
  Recorder rec;
  Fixture() {
    setup.runManager->SetUserAction(static_cast<G4UserEventAction*>(&rec));
    setup.runManager->SetUserAction(static_cast<G4UserStackingAction*>(&rec));
    setup.runManager->SetUserAction(static_cast<G4UserTrackingAction*>(&rec));
    setup.runManager->SetUserAction(static_cast<G4UserSteppingAction*>(&rec));
  }
  // Primaries: the given PDG codes, all from one vertex inside the world, along +z.
  void Primaries(std::vector<std::pair<int, double>> particles) {
    setup.gun.generate = [particles](G4Event* event) {
      auto* v = new G4PrimaryVertex(G4ThreeVector(100 * mm, 200 * mm, 600 * mm), 0);
      for (auto [pdg, p] : particles) v->SetPrimary(new G4PrimaryParticle(pdg, 0, 0, p));
      event->AddPrimaryVertex(v);
    };
  }
};

struct FlowCase {
  const char* name;
  std::vector<std::pair<int, double>> primaries;  // (PDG, pz MeV/c)
  std::function<void(Recorder&)> configure;
  const char* expected;
};

// Neutrinos go straight out of the world, so each is one track without secondaries; a muon at
// rest decays into three.
const FlowCase kFlowCases[] = {
    {"OrderAndLastInFirstOut", {{14, 1000}, {-14, 500}}, nullptr,
     "BeginEvent 0\nPrepareNewEvent\nClassify 1:nu_mu\nClassify 2:anti_nu_mu\nPre 2:anti_nu_mu\nPost 2:anti_nu_mu\n"
     "Pre 1:nu_mu\nPost 1:nu_mu\nEndEvent 0\n"},
    {"KillAtStacking", {{14, 1000}, {-14, 500}},
     [](Recorder& r) { r.classify = [](G4Track* t) { return t->GetTrackID() == 2 ? fKill : fUrgent; }; },
     "BeginEvent 0\nPrepareNewEvent\nClassify 1:nu_mu\nClassify 2:anti_nu_mu\nPre 1:nu_mu\nPost 1:nu_mu\nEndEvent 0\n"},
    {"StopAndKillAtStackingIsTrackedWithoutSteps", {{14, 1000}},
     [](Recorder& r) {
       r.logSteps = true;
       r.classify = [](G4Track* t) {
         t->SetTrackStatus(fStopAndKill);
         return fUrgent;
       };
     },
     "BeginEvent 0\nPrepareNewEvent\nClassify 1:nu_mu\nPre 1:nu_mu\nPost 1:nu_mu\nEndEvent 0\n"},
    {"WaitingTracksAfterNewStage", {{14, 1000}, {-14, 500}},
     [](Recorder& r) { r.classify = [](G4Track* t) { return t->GetTrackID() == 2 ? fWaiting : fUrgent; }; },
     "BeginEvent 0\nPrepareNewEvent\nClassify 1:nu_mu\nClassify 2:anti_nu_mu\nPre 1:nu_mu\nPost 1:nu_mu\n"
     "NewStage\nPre 2:anti_nu_mu\nPost 2:anti_nu_mu\nEndEvent 0\n"},
    {"ClearInNewStage", {{14, 1000}, {-14, 500}},
     [](Recorder& r) {
       r.classify = [](G4Track* t) { return t->GetTrackID() == 2 ? fWaiting : fUrgent; };
       r.onNewStage = [](G4StackManager* s) { s->clear(); };
     },
     "BeginEvent 0\nPrepareNewEvent\nClassify 1:nu_mu\nClassify 2:anti_nu_mu\nPre 1:nu_mu\nPost 1:nu_mu\n"
     "NewStage\nEndEvent 0\n"},
    {"SecondariesStackedAtTheEndOfTheParent", {{-13, 0}}, nullptr,
     "BeginEvent 0\nPrepareNewEvent\nClassify 1:mu+\nPre 1:mu+\nPost 1:mu+\nClassify 2:e+\nClassify 3:nu_e\n"
     "Classify 4:anti_nu_mu\nPre 4:anti_nu_mu\nPost 4:anti_nu_mu\nPre 3:nu_e\nPost 3:nu_e\nPre 2:e+\nPost 2:e+\n"},
    {"KillTrackAndSecondariesInAStep", {{-13, 0}},
     [](Recorder& r) {
       r.onStep = [](const G4Step* s) { s->GetTrack()->SetTrackStatus(fKillTrackAndSecondaries); };
     },
     "BeginEvent 0\nPrepareNewEvent\nClassify 1:mu+\nPre 1:mu+\nPost 1:mu+\nEndEvent 0\n"},
};

class EventFlow : public ::testing::TestWithParam<FlowCase> {};

TEST_P(EventFlow, CallbacksAndStacking) {
  const FlowCase& c = GetParam();
  Fixture f;
  f.Primaries(c.primaries);
  if (c.configure) c.configure(f.rec);
  f.setup.runManager->BeamOn(1);
  std::string got = f.rec.Summary();
  std::string expected = c.expected;
  if (std::string(c.name) == "SecondariesStackedAtTheEndOfTheParent") {
    // The positron's own secondaries (annihilation photons, delta rays) follow; compare the head.
    ASSERT_GE(got.size(), expected.size()) << got;
    got = got.substr(0, expected.size());
  }
  EXPECT_EQ(got, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, EventFlow, ::testing::ValuesIn(kFlowCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EventFlowRun, IdsRestartEveryEvent) {
  Fixture f;
  f.Primaries({{14, 1000}, {-14, 500}});
  f.setup.runManager->BeamOn(2);
  int pre = 0;
  for (const auto& l : f.rec.log)
    if (l.rfind("Pre ", 0) == 0) {
      ++pre;
      EXPECT_TRUE(l == "Pre 1:nu_mu" || l == "Pre 2:anti_nu_mu") << l;
    }
  EXPECT_EQ(pre, 4);
}

TEST(EventFlowRun, ExceptionInAnActionEndsTheEventCleanly) {
  Fixture f;
  f.Primaries({{-13, 300}});
  f.rec.onStep = [](const G4Step*) { throw std::runtime_error("action failed"); };
  EXPECT_THROW(f.setup.runManager->BeamOn(1), std::runtime_error);
  f.rec.onStep = nullptr;
  f.rec.log.clear();
  f.Primaries({{14, 1000}});
  f.setup.runManager->BeamOn(1);
  EXPECT_EQ(f.rec.Summary(), "BeginEvent 0\nPrepareNewEvent\nClassify 1:nu_mu\nPre 1:nu_mu\nPost 1:nu_mu\nEndEvent 0\n");
}

TEST(EventFlowRun, ASecondRunManagerIsFatalAndANewOneMayFollow) {
  {
    Fixture f;
    EXPECT_THROW(G4RunManager second, G4ExceptionError);
  }
  EXPECT_EQ(G4RunManager::GetRunManager(), nullptr);
  Fixture again;
  EXPECT_EQ(G4RunManager::GetRunManager(), again.setup.runManager.get());
}

}  // namespace
