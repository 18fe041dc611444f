// The monopole physics without any "/monopole/" command: one Dirac charge, no electric charge,
// 100 GeV, monopole transport and ionisation (the definition is made once per process, so this
// program holds the default set-up only).
#include <gtest/gtest.h>

#include <string>

#include "G4ProcessManager.hh"
#include "G4VProcess.hh"
#include "art/Testing/TestJob.h"
#include "fhiclcpp/make_ParameterSet.h"
#include "g4onyx/OnyxG4Monopole.h"

TEST(OnyxG4MonopolePhysics, DefaultsWithoutCommands) {
  art::test::TestJob job(
      "#include \"Geometry/geometry.fcl\"\n#include \"g4onyx/g4onyx.fcl\"\nprocess_name: M\nsource: { module_type: "
      "EmptyEvent maxEvents: 1 }\nservices: { RandomNumberGenerator: {} Geometry: @local::standard_geometry_tiny }\n"
      "physics: { producers: { geantgen: @local::monopole_geant4 } p: [ geantgen ] }\n");
  job.run();
  g4ox::OnyxG4Monopole* mpl = g4ox::OnyxG4Monopole::Monopole();
  EXPECT_DOUBLE_EQ(mpl->GetPDGMass(), 100000.0);
  EXPECT_EQ(mpl->GetPDGCharge(), 0);
  EXPECT_NEAR(g4ox::OnyxG4Monopole::MagneticCharge(), 68.518, 1e-3);
  G4ProcessManager* pm = mpl->GetProcessManager();
  ASSERT_NE(pm, nullptr);
  EXPECT_EQ(pm->GetProcess("hIoni"), nullptr);
  struct Case {
    const char* process;
    int alongStep, postStep;
  } cases[] = {{"MonopoleTransportation", 0, 0}, {"mplIoni", 1, 1}, {"StepLimiter", -1, 2}};
  for (const Case& c : cases) {
    G4VProcess* p = pm->GetProcess(c.process);
    ASSERT_NE(p, nullptr) << c.process;
    EXPECT_EQ(pm->GetProcessOrdering(p, idxAlongStep), c.alongStep) << c.process;
    EXPECT_EQ(pm->GetProcessOrdering(p, idxPostStep), c.postStep) << c.process;
  }
}
