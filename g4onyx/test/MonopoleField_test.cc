// The monopole's equation of motion and the process-wide field set-up with its command.
#include <gtest/gtest.h>

#include <cmath>

#include "G4Exception.hh"
#include "G4FieldManager.hh"
#include "G4SystemOfUnits.hh"
#include "G4TransportationManager.hh"
#include "G4UImanager.hh"
#include "G4UniformMagField.hh"
#include "g4onyx/OnyxG4MonopoleField.h"

namespace {

TEST(OnyxG4MonopoleEquation, MagneticChargeIsPushedAlongTheFieldElectricChargeAcrossIt) {
  G4UniformMagField field(G4ThreeVector(0, 0, 1 * tesla));
  g4ox::OnyxG4MonopoleEquation eq(&field);
  const double y[8] = {0, 0, 0, 1000, 0, 0, 0, 0};  // 1 GeV/c along x
  const double B[3] = {0, 0, 1 * tesla};
  struct Case {
    const char* what;
    double mag, el;
    bool alongZ, acrossXY;
  } cases[] = {{"magnetic only", 68.5, 0, true, false}, {"electric only", 0, 1, false, true},
               {"both", 68.5, 1, true, true}};
  for (const Case& c : cases) {
    eq.SetChargeMomentumMass(c.mag, c.el, 500000);
    double d[8];
    eq.EvaluateRhsGivenB(y, B, d);
    EXPECT_DOUBLE_EQ(d[0], 1) << c.what;
    EXPECT_EQ(d[3], 0) << c.what;
    EXPECT_EQ(d[4] != 0, c.acrossXY) << c.what;
    EXPECT_EQ(d[5] != 0, c.alongZ) << c.what;
    EXPECT_EQ(d[6], 0);
    EXPECT_NEAR(d[7], std::sqrt(1000.0 * 1000 + 500000.0 * 500000) / (1000 * 299.792458), 1e-9) << c.what;
  }
}

TEST(OnyxG4MonopoleFieldSetup, FieldCommandSetsAndRemovesTheGlobalFieldAndASecondSetUpIsFatal) {
  g4ox::OnyxG4MonopoleFieldSetup* setup = g4ox::OnyxG4MonopoleFieldSetup::GetMonopoleFieldSetup();
  ASSERT_EQ(setup, g4ox::OnyxG4MonopoleFieldSetup::GetMonopoleFieldSetup());
  G4FieldManager* fm = G4TransportationManager::GetTransportationManager()->GetFieldManager();
  EXPECT_EQ(G4UImanager::GetUIpointer()->ApplyCommand("/onyx/fld/setField 1.5 tesla"), 0);
  ASSERT_TRUE(fm->DoesFieldExist());
  EXPECT_NE(fm->GetChordFinder(), nullptr);
  double b[3] = {0, 0, 0};
  const double point[4] = {0, 0, 0, 0};
  fm->GetDetectorField()->GetFieldValue(point, b);
  EXPECT_DOUBLE_EQ(b[2], 1.5 * tesla);
  EXPECT_EQ(b[0], 0);
  setup->SetStepperAndChordFinder(1);
  EXPECT_NE(fm->GetChordFinder(), nullptr);
  EXPECT_EQ(G4UImanager::GetUIpointer()->ApplyCommand("/onyx/fld/setField 0 tesla"), 0);
  EXPECT_FALSE(fm->DoesFieldExist());
  EXPECT_EQ(fm->GetChordFinder(), nullptr);
  setup->SetStepperAndChordFinder(1);  // without a field: nothing
  EXPECT_EQ(fm->GetChordFinder(), nullptr);
  EXPECT_THROW(g4ox::OnyxG4MonopoleFieldSetup second, G4ExceptionError);
}

}  // namespace
