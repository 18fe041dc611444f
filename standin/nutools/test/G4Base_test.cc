// The transport driver on the tiny far detector: callback order through the action manager,
// primaries with their record and index, skipped codes, one driver at a time, Clear, factories.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "G4DynamicParticle.hh"
#include "G4Event.hh"
#include "G4ParticleDefinition.hh"
#include "G4PrimaryParticle.hh"
#include "G4SystemOfUnits.hh"
#include "G4Track.hh"
#include "G4VPhysicsConstructor.hh"
#include "cetlib_except/exception.h"
#include "nutools/G4Base/G4Helper.h"
#include "nutools/G4Base/G4PhysicsProcessFactorySingleton.h"
#include "nutools/G4Base/PrimaryParticleInformation.h"
#include "nutools/G4Base/UserActionFactory.h"
#include "nutools/G4Base/UserActionManager.h"

namespace {

std::string Gdml() {
  const char* build = std::getenv("ONYX_BUILD_DIR");
  return std::string(build ? build : ".") + "/Geometry/gdml/far-tiny16.gdml";
}
const char* kMacro = "standin/nutools/test/g4helper_test.mac";

// Records the callbacks it sees (steps counted, not listed) and the primaries' information.
struct Recorder : g4b::UserAction {
  std::vector<std::string>* log;
  std::string tag;
  int steps = 0;
  struct Primary {
    int pdg;
    int index;
    const simb::MCTruth* truth;
    double energy;  // GeV
  };
  std::vector<Primary> primaries;
  Recorder(std::vector<std::string>* l, std::string t) : log(l), tag(std::move(t)) {}
  void BeginOfRunAction(const G4Run*) override { log->push_back(tag + " BeginRun"); }
  void EndOfRunAction(const G4Run*) override { log->push_back(tag + " EndRun"); }
  void BeginOfEventAction(const G4Event*) override { log->push_back(tag + " BeginEvent"); }
  void EndOfEventAction(const G4Event*) override { log->push_back(tag + " EndEvent"); }
  void PreTrackingAction(const G4Track* t) override {
    if (t->GetParentID() != 0) return;
    log->push_back(tag + " Pre " + std::to_string(t->GetDefinition()->GetPDGEncoding()));
    const G4PrimaryParticle* pp = t->GetDynamicParticle()->GetPrimaryParticle();
    auto* info = pp ? dynamic_cast<g4b::PrimaryParticleInformation*>(pp->GetUserInformation()) : nullptr;
    if (info)
      primaries.push_back({t->GetDefinition()->GetPDGEncoding(), info->GetMCParticleIndex(), info->GetMCTruth(),
                           t->GetTotalEnergy() / GeV});
  }
  void SteppingAction(const G4Step*) override { ++steps; }
};

simb::MCParticle Particle(int id, int pdg, int status, double px, double py, double pz, double mass) {
  simb::MCParticle p(id, pdg, "primary", -1, mass, status);
  p.AddTrajectoryPoint(TLorentzVector(0, 0, 100, 0), TLorentzVector(px, py, pz, std::sqrt(px * px + py * py + pz * pz + mass * mass)));
  return p;
}

TEST(G4Helper, TransportsStatusOneParticlesWithTheirRecordIndexInActionOrder) {
  auto* uam = g4b::UserActionManager::Instance();
  uam->Clear();
  std::vector<std::string> log;
  auto* first = new Recorder(&log, "A");
  auto* second = new Recorder(&log, "B");
  uam->AddAndAdoptAction(first);
  uam->AddAndAdoptAction(second);
  {
    g4b::G4Helper helper(kMacro, "QGSP_BERT", Gdml());
    helper.InitPhysics();
    helper.SetUserAction();
    EXPECT_THROW(g4b::G4Helper(kMacro, "QGSP_BERT", Gdml()), cet::exception);

    // A muon gun record, then a record with a nucleus, a pseudo-particle and an unknown code.
    simb::MCTruth gun;
    gun.Add(Particle(0, -13, 1, 0, 0, 1.0, 0.105658));
    simb::MCTruth mixed;
    mixed.Add(Particle(0, 14, 0, 0, 0, 2.0, 0));                 // not transported: status 0
    mixed.Add(Particle(1, 1000060120, 1, 0, 0.01, 0.02, 11.1749));
    mixed.Add(Particle(2, 2000000001, 1, 0, 0, 0.3, 0));
    mixed.Add(Particle(3, 13, 1, 0.1, 0, 0.8, 0.105658));
    mixed.Add(Particle(4, 9999999, 1, 0, 0, 0.2, 0));
    helper.G4Run(&gun);
    std::vector<const simb::MCTruth*> both{&mixed};
    helper.G4Run(both);
    EXPECT_EQ(helper.SkippedPrimaries(), 2);

    const std::vector<std::string> expected = {"A BeginRun", "B BeginRun", "A BeginEvent", "B BeginEvent",
                                               "A Pre -13",  "B Pre -13",  "A EndEvent",   "B EndEvent",
                                               "A BeginEvent", "B BeginEvent"};
    ASSERT_GE(log.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + static_cast<long>(expected.size())), expected);
    EXPECT_GT(first->steps, 0);
    EXPECT_EQ(first->steps, second->steps);
    ASSERT_EQ(first->primaries.size(), 3u);
    EXPECT_EQ(first->primaries[0].truth, &gun);
    EXPECT_EQ(first->primaries[0].index, 0);
    for (const auto& p : first->primaries) {
      const simb::MCParticle& rec = p.truth->GetParticle(p.index);
      EXPECT_EQ(rec.PdgCode(), p.pdg);
      EXPECT_NEAR(p.energy, rec.E(0), 1e-6) << "primary " << p.pdg;
    }
    // The second record's transported primaries: the nucleus and the muon (tracking order is the
    // stack's, not the record's).
    std::vector<int> indices{first->primaries[1].index, first->primaries[2].index};
    std::sort(indices.begin(), indices.end());
    EXPECT_EQ(indices, (std::vector<int>{1, 3}));
  }
  // The run ends when the driver goes; Clear empties the manager.
  EXPECT_EQ(log.back(), "B EndRun");
  EXPECT_EQ(log[log.size() - 2], "A EndRun");
  uam->Clear();
  EXPECT_EQ(uam->GetSize(), 0);
  EXPECT_EQ(uam->GetAction(0), nullptr);
}

TEST(G4Helper, BadInputNamesTheFileListOrMacro) {
  struct Case {
    const char* what;
    std::string macro, list, gdml;
    const char* expected;
  } cases[] = {
      {"unreadable GDML", kMacro, "QGSP_BERT", "/nonexistent/detector.gdml", "/nonexistent/detector.gdml"},
      {"unknown physics list", kMacro, "NO_SUCH_LIST", Gdml(), "NO_SUCH_LIST"},
      {"unknown physics constructor", kMacro, "QGSP_BERT+g4ox::NoSuchPhysics", Gdml(), "g4ox::NoSuchPhysics"},
      {"missing macro", "standin/nutools/test/no_such.mac", "QGSP_BERT", Gdml(), "no_such.mac"},
      {"refused macro command", "standin/nutools/test/g4helper_bad.mac", "QGSP_BERT", Gdml(), "g4helper_bad.mac"},
  };
  for (const Case& c : cases) {
    try {
      g4b::G4Helper helper(c.macro, c.list, c.gdml);
      helper.InitPhysics();
      helper.SetUserAction();
      ADD_FAILURE() << c.what << ": no exception";
    } catch (const cet::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << c.what << ": " << e.what();
    }
  }
}

struct Stacker : g4b::UserAction {
  G4ClassificationOfNewTrack answer;
  bool provides;
  int seen = 0;
  Stacker(G4ClassificationOfNewTrack a, bool p) : answer(a), provides(p) {}
  bool ProvidesStacking() override { return provides; }
  G4ClassificationOfNewTrack StackClassifyNewTrack(const G4Track*) override {
    ++seen;
    return answer;
  }
};

TEST(UserActionManager, FirstNonUrgentStackingAnswerWins) {
  struct Case {
    const char* what;
    std::vector<std::pair<G4ClassificationOfNewTrack, bool>> actions;
    G4ClassificationOfNewTrack expected;
  } cases[] = {
      {"none provides stacking", {{fKill, false}}, fUrgent},
      {"urgent then waiting", {{fUrgent, true}, {fWaiting, true}, {fKill, true}}, fWaiting},
      {"kill first", {{fKill, true}, {fWaiting, true}}, fKill},
      {"a non-provider's answer is ignored", {{fKill, false}, {fPostpone, true}}, fPostpone},
  };
  auto* uam = g4b::UserActionManager::Instance();
  for (const Case& c : cases) {
    uam->Clear();
    for (auto [a, p] : c.actions) uam->AddAndAdoptAction(new Stacker(a, p));
    EXPECT_EQ(uam->ClassifyNewTrack(nullptr), c.expected) << c.what;
  }
  uam->Clear();
}

struct NamedAction : g4b::UserAction {};
struct OtherAction : g4b::UserAction {};
struct ExtraPhysics : G4VPhysicsConstructor {
  ExtraPhysics() : G4VPhysicsConstructor("ExtraPhysics") {}
  void ConstructParticle() override {}
  void ConstructProcess() override {}
};

TEST(Factories, RegistrationOrderUnknownNamesAndDuplicates) {
  auto& actions = g4b::UserActionFactory::Instance();
  bool ok = false;
  EXPECT_TRUE(actions.RegisterCreator("test::NamedAction", [] () -> g4b::UserAction* { return new NamedAction(); }, &ok));
  EXPECT_TRUE(ok);
  EXPECT_TRUE(actions.RegisterCreator("test::OtherAction", [] () -> g4b::UserAction* { return new OtherAction(); }, &ok));
  EXPECT_FALSE(actions.RegisterCreator("test::NamedAction", [] () -> g4b::UserAction* { return new OtherAction(); }, &ok));
  EXPECT_FALSE(ok);
  const auto& names = actions.AvailableUserActions();
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names[names.size() - 2], "test::NamedAction");
  EXPECT_EQ(names.back(), "test::OtherAction");
  std::unique_ptr<g4b::UserAction> a(actions.GetUserAction("test::NamedAction"));
  ASSERT_NE(a, nullptr);
  EXPECT_NE(dynamic_cast<NamedAction*>(a.get()), nullptr);  // the first registration stays
  EXPECT_EQ(a->GetName(), "test::NamedAction");
  EXPECT_EQ(actions.GetUserAction("test::Nothing"), nullptr);

  auto& physics = g4b::G4PhysicsProcessFactorySingleton::Instance();
  EXPECT_TRUE(physics.RegisterCreator("test::FactoryPhysics", [] () -> G4VPhysicsConstructor* { return new ExtraPhysics(); }, &ok));
  EXPECT_FALSE(physics.RegisterCreator("test::FactoryPhysics", [] () -> G4VPhysicsConstructor* { return new ExtraPhysics(); }, &ok));
  EXPECT_EQ(physics.AvailablePhysicsProcesses().back(), "test::FactoryPhysics");
  std::unique_ptr<G4VPhysicsConstructor> p(physics.GetPhysicsProcess("test::FactoryPhysics"));
  EXPECT_NE(p, nullptr);
  EXPECT_EQ(physics.GetPhysicsProcess("test::Nothing"), nullptr);
}

TEST(G4Helper, ExtraPhysicsConstructorsByName) {
  g4b::G4PhysicsProcessFactorySingleton::Instance().RegisterCreator(
      "test::ExtraPhysics", [] () -> G4VPhysicsConstructor* { return new ExtraPhysics(); }, nullptr);
  g4b::UserActionManager::Instance()->Clear();
  g4b::G4Helper helper("", "QGSP_BERT+test::ExtraPhysics", Gdml());
  helper.InitPhysics();
  helper.SetUserAction();
  simb::MCTruth gun;
  gun.Add(Particle(0, 13, 1, 0, 0, 0.5, 0.105658));
  EXPECT_TRUE(helper.G4Run(&gun));
}

}  // namespace
