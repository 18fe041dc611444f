// The field side of monopole transport: the equation of motion of a particle with magnetic and
// electric charge in a magnetic field, the process-wide field set-up (a uniform field along z
// set by "/onyx/fld/setField", with one chord finder for ordinary particles and one for
// monopoles) and its messenger.
#pragma once

#include <memory>

#include "G4EquationOfMotion.hh"
#include "G4UImessenger.hh"

class G4ChordFinder;
class G4ClassicalRK4;
class G4FieldManager;
class G4MagneticField;
class G4Mag_UsualEqRhs;
class G4UIcmdWithADoubleAndUnit;
class G4UIdirectory;

namespace g4ox {

class OnyxG4MonopoleEquation : public G4EquationOfMotion {
public:
  explicit OnyxG4MonopoleEquation(G4MagneticField* field);
  ~OnyxG4MonopoleEquation() override = default;
  /// State y: position (mm), momentum (MeV/c); derivatives along the path, y[7]' = dt/ds.
  void EvaluateRhsGivenB(const G4double y[], const G4double B[3], G4double dydx[]) const override;
  /// Charges in positron units (times c in mm/ns), mass in MeV.
  void SetChargeMomentumMass(G4double magneticCharge, G4double electricCharge, G4double mass) override;

private:
  G4double fMagCharge = 0;
  G4double fElCharge = 0;
  G4double fMassCof = 0;
};

class OnyxG4MonopoleFieldMessenger;

class OnyxG4MonopoleFieldSetup {
public:
  /// The single set-up, made on first use.
  static OnyxG4MonopoleFieldSetup* GetMonopoleFieldSetup();
  /// A second set-up is a fatal G4Exception "InvalidSetup".
  OnyxG4MonopoleFieldSetup();
  ~OnyxG4MonopoleFieldSetup();

  /// A uniform field (0, 0, value); 0 removes the field for every particle.
  void SetMagField(G4double fieldValue);
  void InitialiseAll();
  /// 0: the ordinary particles' chord finder, 1: the monopoles'. Nothing without a field.
  void SetStepperAndChordFinder(G4int choice);
  G4FieldManager* GetGlobalFieldManager();
  const G4MagneticField* MagneticField() const { return fMagneticField.get(); }
  OnyxG4MonopoleEquation* MonopoleEquation() const { return fMonopoleEquation.get(); }

private:
  G4FieldManager* fFieldManager = nullptr;
  std::unique_ptr<G4ChordFinder> fChordFinder;
  std::unique_ptr<G4Mag_UsualEqRhs> fEquation;
  std::unique_ptr<OnyxG4MonopoleEquation> fMonopoleEquation;
  std::unique_ptr<G4MagneticField> fMagneticField;
  std::unique_ptr<G4ClassicalRK4> fStepper;
  std::unique_ptr<G4ClassicalRK4> fMonopoleStepper;
  G4double fMinStep = 0;
  std::unique_ptr<OnyxG4MonopoleFieldMessenger> fMonopoleFieldMessenger;
  static OnyxG4MonopoleFieldSetup* fMonopoleFieldSetup;
};

class OnyxG4MonopoleFieldMessenger : public G4UImessenger {
public:
  explicit OnyxG4MonopoleFieldMessenger(OnyxG4MonopoleFieldSetup* setup);
  ~OnyxG4MonopoleFieldMessenger() override;
  void SetNewValue(G4UIcommand* command, G4String newValue) override;

private:
  OnyxG4MonopoleFieldSetup* Field;
  std::unique_ptr<G4UIdirectory> fieldDir;
  std::unique_ptr<G4UIcmdWithADoubleAndUnit> SetFieldCmd;
};

}  // namespace g4ox
