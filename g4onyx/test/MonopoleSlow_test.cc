// A slow heavy monopole (mass 1e16 GeV, beta 1e-3: its kinetic energy is 5e-7 of its mass) set up
// by macro: it crosses all 16 planes of the tiny far detector along z, losing a small part of its
// kinetic energy, instead of leaving all of it in its first step (the definition is made once per
// process, so this program holds this set-up only).
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Simulation/FLSHitList.h"
#include "art/Framework/Principal/Event.h"
#include "art/Testing/TestJob.h"

TEST(OnyxG4MonopolePhysics, SlowHeavyMonopoleCrossesTheDetector) {
  art::test::TestJob job(
      "#include \"Geometry/geometry.fcl\"\n#include \"g4onyx/g4onyx.fcl\"\nprocess_name: M\nsource: { module_type: "
      "EmptyEvent maxEvents: 1 }\nservices: { RandomNumberGenerator: {} Geometry: @local::standard_geometry_tiny }\n"
      "physics: { producers: { gen: { module_type: SingleGen PDG: [42] P0: [1e13] X0: [1.985] Y0: [5.955] Z0: [-5] "
      "MonopolePhysics: true MonopoleMass: 1e16 } geantgen: @local::monopole_geant4 } p: [ gen, geantgen ] }\n"
      "physics.producers.geantgen.G4AlgPSet.GenModuleLabel: gen\n"
      "physics.producers.geantgen.G4AlgPSet.G4MacroPath: \"g4onyx/test/monopole_slow.mac\"\n");
  std::set<int> planes;
  double deposit = 0;
  job.onEvent([&](art::Event const& e) {
    for (const auto& l : *e.getValidHandle<std::vector<sim::FLSHitList>>("geantgen"))
      for (const auto& h : l.fHits)
        if (h.GetPDG() == 42) {
          planes.insert(h.GetPlaneID());
          deposit += h.GetEdep();
        }
  });
  job.run();
  EXPECT_EQ(planes.size(), 16u);
  EXPECT_GT(deposit, 0);
  EXPECT_LT(deposit, 1e3);  // GeV; the kinetic energy is 5e9 GeV
}
