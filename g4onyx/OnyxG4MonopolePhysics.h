// The monopole's physics constructor, registered as "g4ox::OnyxG4MonopolePhysics": defines the
// particle from the charges and mass the "/monopole/" commands set before the physics is built,
// and attaches transport, ionisation (electric and magnetic) and the step limiter.
#pragma once

#include <memory>

#include "G4UImessenger.hh"
#include "G4VPhysicsConstructor.hh"

class G4UIcmdWithADouble;
class G4UIcmdWithADoubleAndUnit;
class G4UIcommand;
class G4UIdirectory;

namespace g4ox {

class OnyxG4Monopole;
class OnyxG4MonopolePhysicsMessenger;

class OnyxG4MonopolePhysics : public G4VPhysicsConstructor {
public:
  explicit OnyxG4MonopolePhysics(const G4String& name = "Monopole Physics");
  ~OnyxG4MonopolePhysics() override;

  void ConstructParticle() override;
  void ConstructProcess() override;

  void SetMagneticCharge(G4double value) { magCharge = value; }
  void SetElectricCharge(G4double value) { elCharge = value; }
  void SetMonopoleMass(G4double value) { monopoleMass = value; }

private:
  G4double magCharge = 1.0;
  G4double elCharge = 0.0;
  G4double monopoleMass = 100000.0;  // MeV
  std::unique_ptr<OnyxG4MonopolePhysicsMessenger> theMessenger;
  OnyxG4Monopole* mpl = nullptr;
};

class OnyxG4MonopolePhysicsMessenger : public G4UImessenger {
public:
  explicit OnyxG4MonopolePhysicsMessenger(OnyxG4MonopolePhysics* physics);
  ~OnyxG4MonopolePhysicsMessenger() override;
  void SetNewValue(G4UIcommand* command, G4String newValue) override;

private:
  OnyxG4MonopolePhysics* phys;
  std::unique_ptr<G4UIdirectory> mPhysicsDir;
  std::unique_ptr<G4UIcommand> mPhysicsCmd;
  std::unique_ptr<G4UIcmdWithADouble> mCmd;
  std::unique_ptr<G4UIcmdWithADouble> zCmd;
  std::unique_ptr<G4UIcmdWithADoubleAndUnit> massCmd;
};

}  // namespace g4ox
