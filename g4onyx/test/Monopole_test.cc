// The monopole physics selected by name in the physics-list name, set up by a macro command before
// initialisation: the particle's mass and charges, its processes in order, and deposits of a
// transported monopole. The definition is made once per process, so this program holds one set-up.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "G4ParticleTable.hh"
#include "G4ProcessManager.hh"
#include "G4ProcessVector.hh"
#include "G4VProcess.hh"
#include "Simulation/FLSHitList.h"
#include "Simulation/Particle.h"
#include "art/Framework/Principal/Event.h"
#include "art/Testing/TestJob.h"
#include "g4onyx/OnyxG4Monopole.h"

namespace {

const std::string kTiny =
    "Geometry: { GDML: \"Geometry/gdml/far-tiny16.gdml\" ForceUseFCLOnly: false StoreTempGeo: \"/tmp\" "
    "fd: { FiducialVolumeXHi: 50 FiducialVolumeXLo: 50 FiducialVolumeYHi: 50 FiducialVolumeYLo: 50 "
    "FiducialVolumeZHi: 200 FiducialVolumeZLo: 100 BigBoxUsed: true BigBoxRange: 100 } "
    "nd: { FiducialVolumeXHi: 40 FiducialVolumeXLo: 40 FiducialVolumeYHi: 40 FiducialVolumeYLo: 40 "
    "FiducialVolumeZHi: 300 FiducialVolumeZLo: 50 BigBoxUsed: true BigBoxRange: 100 } "
    "rozi: { FiducialVolumeXHi: 20 FiducialVolumeXLo: 20 FiducialVolumeYHi: 20 FiducialVolumeYLo: 20 "
    "FiducialVolumeZHi: 50 FiducialVolumeZLo: 20 BigBoxUsed: false BigBoxRange: 0 } }";

TEST(OnyxG4MonopolePhysics, MacroSetupBeforeInitialisationShapesTheParticleAndItsProcesses) {
  art::test::TestJob job(
      "process_name: M\nsource: { module_type: EmptyEvent maxEvents: 1 }\nservices: { RandomNumberGenerator: {} " +
      kTiny +
      " }\nphysics: { producers: { gen: { module_type: SingleGen PDG: [42] P0: [600] X0: [1.985] Y0: [5.955] "
      "Z0: [2] MonopolePhysics: true MonopoleMass: 500 } geantgen: { module_type: G4Gen Seed: 3 G4AlgPSet: { "
      "G4PhysListName: \"QGSP_BERT+g4ox::OnyxG4MonopolePhysics\" G4EnergyThreshold: 0.001 ManyParticles: false "
      "SparseTrajectories: false G4CheckRockVeto: false SlimSimParticles: false GenModuleLabel: gen "
      "G4MacroPath: \"g4onyx/test/monopole_setup.mac\" BirksConstant: 8.6 PerformFLSHitListSuppression: false "
      "RecordFirstBrem: false RecordFirstPair: false StoreTrajectoriesOutsideBigBox: false } } } "
      "p: [ gen, geantgen ] }\n");
  double monopoleDeposit = 0;
  int monopolePlanes = 0;
  job.onEvent([&](art::Event const& e) {
    const auto& parts = *e.getValidHandle<std::vector<sim::Particle>>("geantgen");
    ASSERT_FALSE(parts.empty());
    EXPECT_EQ(parts[0].PdgCode(), 42);
    EXPECT_NEAR(parts[0].Mass(), 500, 1e-9);
    for (const auto& l : *e.getValidHandle<std::vector<sim::FLSHitList>>("geantgen"))
      for (const auto& h : l.fHits)
        if (h.GetPDG() == 42) {
          monopoleDeposit += h.GetEdep();
          ++monopolePlanes;
        }
  });
  job.run();
  // Started inside the first plane: it deposits there (never more than its kinetic energy).
  EXPECT_GE(monopolePlanes, 1);
  EXPECT_GT(monopoleDeposit, 0);
  EXPECT_LE(monopoleDeposit, std::sqrt(600.0 * 600.0 + 500.0 * 500.0) - 500 + 1e-3);

  g4ox::OnyxG4Monopole* mpl = g4ox::OnyxG4Monopole::Monopole();
  ASSERT_NE(mpl, nullptr);
  EXPECT_EQ(mpl->GetPDGEncoding(), 42);
  EXPECT_EQ(mpl->GetParticleName(), "monopole");
  EXPECT_DOUBLE_EQ(mpl->GetPDGMass(), 500000.0);
  EXPECT_DOUBLE_EQ(mpl->GetPDGCharge(), 1.0);
  EXPECT_NEAR(g4ox::OnyxG4Monopole::MagneticCharge(), 2 * 68.518, 1e-3);
  EXPECT_EQ(G4ParticleTable::GetParticleTable()->FindParticle(42), mpl);
  G4ProcessManager* pm = mpl->GetProcessManager();
  ASSERT_NE(pm, nullptr);
  struct Case {
    const char* process;
    int alongStep, postStep;
  } cases[] = {{"MonopoleTransportation", 0, 0}, {"hIoni", 1, 1}, {"mplIoni", 2, 2}, {"StepLimiter", -1, 3}};
  for (const Case& c : cases) {
    G4VProcess* p = pm->GetProcess(c.process);
    ASSERT_NE(p, nullptr) << c.process;
    EXPECT_EQ(pm->GetProcessOrdering(p, idxAtRest), -1) << c.process;
    EXPECT_EQ(pm->GetProcessOrdering(p, idxAlongStep), c.alongStep) << c.process;
    EXPECT_EQ(pm->GetProcessOrdering(p, idxPostStep), c.postStep) << c.process;
  }
  // A second definition keeps the first.
  EXPECT_EQ(g4ox::OnyxG4Monopole::MonopoleDefinition(1000, 5, 0), mpl);
  EXPECT_NEAR(g4ox::OnyxG4Monopole::MagneticCharge(), 2 * 68.518, 1e-3);
}

}  // namespace

#include "G4DynamicParticle.hh"
#include "G4PropagatorInField.hh"
#include "G4Step.hh"
#include "G4SystemOfUnits.hh"
#include "G4Track.hh"
#include "G4TransportationManager.hh"
#include "g4onyx/OnyxG4MonopoleField.h"
#include "g4onyx/OnyxG4MonopoleTransportation.h"

namespace {

// Runs after the job above, so the monopole definition and the engine's geometry exist.
TEST(OnyxG4MonopoleTransportation, LoopersAreKilledByTheirEndEnergy) {
  g4ox::OnyxG4Monopole* mpl = g4ox::OnyxG4Monopole::Monopole();
  g4ox::OnyxG4MonopoleFieldSetup::GetMonopoleFieldSetup()->SetMagField(1 * tesla);
  G4PropagatorInField* prop = G4TransportationManager::GetTransportationManager()->GetPropagatorInField();
  prop->SetLoopingAnswerForTest(1);
  struct Case {
    double kinetic;  // MeV
    int killedAtStep;
  } cases[] = {{300, 11}, {200, 1}};
  for (const Case& c : cases) {
    auto transport = std::make_unique<g4ox::OnyxG4MonopoleTransportation>(mpl, 1);
    G4Track track(new G4DynamicParticle(mpl, G4ThreeVector(1, 0, 0), c.kinetic), 0, G4ThreeVector(0, 0, 0));
    G4Step step;
    step.SetTrack(&track);
    transport->StartTracking(&track);
    int killedAt = 0;
    for (int n = 1; n <= 20 && !killedAt; ++n) {
      double safety = 0;
      G4GPILSelection sel;
      transport->AlongStepGetPhysicalInteractionLength(track, 0, 1 * mm, safety, &sel);
      G4VParticleChange* change = transport->AlongStepDoIt(track, step);
      if (change->GetTrackStatus() == fStopAndKill) killedAt = n;
    }
    EXPECT_EQ(killedAt, c.killedAtStep) << c.kinetic << " MeV";
    // The end energy of the killed step (the field does work on the magnetic charge).
    EXPECT_NEAR(transport->SumEnergyKilled(), c.kinetic, 0.05 * c.kinetic);
    EXPECT_EQ(transport->MaxEnergyKilled(), transport->SumEnergyKilled());
    testing::internal::CaptureStdout();
    transport.reset();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(" OnyxG4MonopoleTransportation: Statistics for looping particles "), std::string::npos) << out;
    EXPECT_NE(out.find("   Max energy of loopers killed: "), std::string::npos);
  }
  prop->SetLoopingAnswerForTest(-1);
  g4ox::OnyxG4MonopoleFieldSetup::GetMonopoleFieldSetup()->SetMagField(0);
}

}  // namespace
