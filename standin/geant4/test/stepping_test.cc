// Stepping through the detector: volumes at the step points, boundary steps, ranging out, and
// the particle table.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "G4IonTable.hh"
#include "G4MaterialCutsCouple.hh"
#include "G4ParticleDefinition.hh"
#include "G4Step.hh"
#include "G4Track.hh"
#include "G4UserSteppingAction.hh"
#include "G4UserTrackingAction.hh"
#include "G4VTouchable.hh"
#include "G4VPhysicalVolume.hh"
#include "G4TestSupport.hh"

#include "TGDMLParse.h"
#include "TGeoManager.h"
#include "TGeoNavigator.h"
#include "TGeoNode.h"

namespace {

struct StepRecord {
  int track;
  std::string preVolume, trackVolume, postVolume;
  G4ThreeVector pre, post, direction;
  G4StepStatus status;
  double postEnergy, length;
  std::string plane;
  bool coupleMatches;
};

class StepLog : public G4UserSteppingAction {
 public:
  std::vector<StepRecord> steps;
  void UserSteppingAction(const G4Step* s) override {
    const G4Track* t = s->GetTrack();
    auto name = [](const G4VPhysicalVolume* v) { return v ? v->GetName() : G4String("(none)"); };
    std::string plane;
    const G4VTouchable* touch = s->GetPreStepPoint()->GetTouchable();
    for (int depth = 0; touch && depth <= touch->GetHistoryDepth(); ++depth)
      if (touch->GetVolume(depth)->GetName().rfind("vPlane", 0) == 0) plane = touch->GetVolume(depth)->GetName();
    steps.push_back({t->GetTrackID(), name(s->GetPreStepPoint()->GetPhysicalVolume()), name(t->GetVolume()),
                     name(s->GetPostStepPoint()->GetPhysicalVolume()), s->GetPreStepPoint()->GetPosition(),
                     s->GetPostStepPoint()->GetPosition(), s->GetPreStepPoint()->GetMomentumDirection(),
                     s->GetPostStepPoint()->GetStepStatus(), s->GetPostStepPoint()->GetKineticEnergy(),
                     s->GetStepLength(), plane,
                     s->GetPreStepPoint()->GetMaterialCutsCouple() &&
                         s->GetPreStepPoint()->GetMaterialCutsCouple()->GetMaterial() == s->GetPreStepPoint()->GetMaterial() &&
                         t->GetMaterialCutsCouple() == s->GetPreStepPoint()->GetMaterialCutsCouple()});
  }
};

// An independent geometry of the same file, to locate points.
class Locator {
 public:
  explicit Locator(const std::string& file) {
    std::string error;
    fGeom = TGDMLParse::ParseFile(file, error);
    fNav = fGeom->AddNavigator();
  }
  std::string NodeAt(const G4ThreeVector& p) {
    fNav->FindNode(p.x() / cm, p.y() / cm, p.z() / cm);
    return fNav->IsOutside() ? "(none)" : fNav->GetCurrentNode()->GetName();
  }

 private:
  std::unique_ptr<TGeoManager> fGeom;
  TGeoNavigator* fNav;
};

TEST(Stepping, MuonCrossesEveryPlaneWithVolumesOfThePreAndPostPoints) {
  const std::string file = g4test::DetectorFile("far-tiny16.gdml");
  g4test::Setup setup(file);
  StepLog log;
  setup.runManager->SetUserAction(&log);
  setup.gun.Set(-13, G4ThreeVector(123 * mm, 234 * mm, -300 * mm), G4ThreeVector(0, 0, 1), 1 * GeV);
  setup.runManager->BeamOn(1);
  Locator where(file);
  std::set<std::string> planes;
  int boundaries = 0;
  for (const StepRecord& s : log.steps) {
    if (s.track != 1) continue;
    EXPECT_EQ(s.trackVolume, s.preVolume);
    EXPECT_TRUE(s.coupleMatches) << "the pre-step point's couple is its material's";
    EXPECT_EQ(where.NodeAt(s.pre), s.preVolume) << "pre-step point " << s.pre;
    if (s.status == fGeomBoundary) {
      ++boundaries;
      EXPECT_EQ(where.NodeAt(s.post), s.postVolume) << "post-step point " << s.post;
      EXPECT_EQ(where.NodeAt(s.post - 1e-4 * mm * s.direction), s.preVolume) << "just before " << s.post;
      EXPECT_NE(s.postVolume, s.preVolume);
    } else if (s.status != fWorldBoundary) {
      EXPECT_EQ(s.postVolume, s.preVolume);
    }
    if (!s.plane.empty()) planes.insert(s.plane);
  }
  EXPECT_EQ(planes.size(), 16u);
  EXPECT_GE(boundaries, 16 * 2);
  ASSERT_FALSE(log.steps.empty());
}

TEST(Stepping, RangingOutEndsAtExactlyZeroThenStopsAtRest) {
  g4test::Setup setup(g4test::DetectorFile("far-tiny16.gdml"));
  StepLog log;
  setup.runManager->SetUserAction(&log);
  // A 100 MeV proton ranges out in about 8 cm of scintillator and PVC; no at-rest process.
  setup.gun.Set(2212, G4ThreeVector(123 * mm, 234 * mm, 100 * mm), G4ThreeVector(0, 0, 1), 100 * MeV);
  for (int event = 0; event < 20; ++event) {
    log.steps.clear();
    setup.runManager->BeamOn(1);
    std::vector<StepRecord> primary;
    for (const auto& s : log.steps)
      if (s.track == 1) primary.push_back(s);
    ASSERT_FALSE(primary.empty());
    if (primary.back().status == fPostStepDoItProc) continue;  // interacted
    EXPECT_EQ(primary.back().postEnergy, 0.0);
    for (size_t i = 0; i + 1 < primary.size(); ++i) EXPECT_GT(primary[i].postEnergy, 0.0);
  }
  // A muon ranging out has a last moving step ending at 0 and then one zero-length at-rest step.
  setup.gun.Set(13, G4ThreeVector(123 * mm, 234 * mm, 100 * mm), G4ThreeVector(0, 0, 1), 50 * MeV);
  log.steps.clear();
  setup.runManager->BeamOn(1);
  std::vector<StepRecord> mu;
  for (const auto& s : log.steps)
    if (s.track == 1) mu.push_back(s);
  ASSERT_GE(mu.size(), 2u);
  EXPECT_EQ(mu.back().status, fAtRestDoItProc);
  EXPECT_EQ(mu.back().length, 0.0);
  EXPECT_EQ(mu[mu.size() - 2].postEnergy, 0.0);
}

TEST(Particles, TableFromTheDatabaseLifetimesAndIons) {
  G4ParticleTable* table = G4ParticleTable::GetParticleTable();
  struct Case {
    int code;
    const char* name;
    double mass, charge;
  } cases[] = {{13, "mu-", 105.6583755, -1}, {-13, "mu+", 105.6583755, 1}, {-211, "pi-", 139.57039, -1},
               {2212, "proton", 938.27208816, 1}, {22, "gamma", 0, 0}, {-11, "e+", 0.51099895, 1},
               {2224, "delta++", 1232, 2}, {-14, "anti_nu_mu", 0, 0}, {1000020040, "alpha", 3727.37941, 2}};
  for (const Case& c : cases) {
    G4ParticleDefinition* p = table->FindParticle(c.code);
    ASSERT_NE(p, nullptr) << c.code;
    EXPECT_EQ(p->GetParticleName(), c.name);
    EXPECT_EQ(table->FindParticle(c.name), p);
    EXPECT_NEAR(p->GetPDGMass(), c.mass, 1e-6);
    EXPECT_DOUBLE_EQ(p->GetPDGCharge(), c.charge * eplus);
  }
  EXPECT_NEAR(table->FindParticle(13)->GetPDGLifeTime(), 2196.98 * ns, 0.1 * ns);
  EXPECT_EQ(table->FindParticle(1234567), nullptr);
  EXPECT_EQ(table->FindParticle("no-such-particle"), nullptr);
  G4ParticleDefinition* c12 = table->GetIonTable()->GetIon(6, 12);
  ASSERT_NE(c12, nullptr);
  EXPECT_NEAR(c12->GetPDGMass(), 11174.86 * MeV, 5 * MeV);
  EXPECT_EQ(table->GetIonTable()->GetIon(6, 12), c12);
  EXPECT_EQ(table->FindParticle(1000060120), c12);
  // A definition made by hand registers itself; a second with the same name is fatal.
  auto* monopole = new G4ParticleDefinition("test-monopole", 100 * GeV, 0, 0, 0, 0, 0, 0, 0, 0, "boson", 0, 0, 4242,
                                            true, -1.0, nullptr);
  EXPECT_EQ(table->FindParticle(4242), monopole);
  EXPECT_THROW(new G4ParticleDefinition("test-monopole", 1, 0, 0, 0, 0, 0, 0, 0, 0, "boson", 0, 0, 4243, true, -1.0, nullptr),
               G4ExceptionError);
}

}  // namespace

TEST(Stepping, ATrackCrawlingAlongABoundaryIsKilledAfterAThousandStalledSteps) {
  g4test::Setup setup(g4test::DetectorFile("far-tiny16.gdml"));
  StepLog log;
  setup.runManager->SetUserAction(&log);
  // The planes' faces, where a neutrino along z crosses them.
  setup.gun.Set(14, G4ThreeVector(123 * mm, 234 * mm, -300 * mm), G4ThreeVector(0, 0, 1), 1 * GeV);
  setup.runManager->BeamOn(1);
  std::vector<double> faces;
  for (const StepRecord& s : log.steps)
    if (s.status == fGeomBoundary) faces.push_back(s.post.z());
  ASSERT_GE(faces.size(), 10u);
  // From a face, almost along it: the push past the face changes z by less than its rounding, so
  // the track takes zero-length steps (first case) or steps of picometres (second) on the spot.
  const struct {
    std::size_t face;
    double dz;
  } cases[] = {{6, -1e-8}, {9, -1e-6}};
  for (const auto& c : cases) {
    log.steps.clear();
    setup.gun.Set(12, G4ThreeVector(123 * mm, 234 * mm, faces[c.face]), G4ThreeVector(1, 0.1, c.dz).unit(), 20 * MeV);
    setup.runManager->BeamOn(1);
    std::size_t stalled = 0;
    for (const StepRecord& s : log.steps) stalled += s.length < 1e-5 * mm;
    EXPECT_EQ(stalled, 1000u) << "face " << c.face << ", dz " << c.dz;
    EXPECT_LE(log.steps.size(), 1010u) << "face " << c.face << ", dz " << c.dz;
  }
}
