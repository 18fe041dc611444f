#include "g4onyx/OnyxG4MonopolePhysics.h"

#include <algorithm>

#include <memory>
#include <sstream>
#include <vector>

#include "G4ApplicationState.hh"
#include "G4ProcessManager.hh"
#include "G4StepLimiter.hh"
#include "G4Transportation.hh"
#include "G4UIcmdWithADouble.hh"
#include "G4UIcmdWithADoubleAndUnit.hh"
#include "G4UIcommand.hh"
#include "G4UIdirectory.hh"
#include "G4UIparameter.hh"
#include "G4UnitsTable.hh"
#include "G4hIonisation.hh"
#include "G4ios.hh"
#include "G4mplIonisation.hh"
#include "G4mplIonisationWithDeltaModel.hh"
#include "g4onyx/OnyxG4Monopole.h"
#include "g4onyx/OnyxG4MonopoleTransportation.h"
#include "nutools/G4Base/G4PhysicsProcessFactorySingleton.h"

PHYSICSREG3(g4ox, OnyxG4MonopolePhysics, g4oxOnyxG4MonopolePhysics)

namespace g4ox {

namespace {
// The ionisation processes do not own their models; they live for the process, as the particle does.
std::vector<std::unique_ptr<G4mplIonisationWithDeltaModel>>& Models() {
  static std::vector<std::unique_ptr<G4mplIonisationWithDeltaModel>> models;
  return models;
}
}  // namespace

OnyxG4MonopolePhysics::OnyxG4MonopolePhysics(const G4String& name)
    : G4VPhysicsConstructor(name), theMessenger(std::make_unique<OnyxG4MonopolePhysicsMessenger>(this)) {}

OnyxG4MonopolePhysics::~OnyxG4MonopolePhysics() = default;

void OnyxG4MonopolePhysics::ConstructParticle() {
  mpl = OnyxG4Monopole::MonopoleDefinition(monopoleMass, magCharge, elCharge);
}

void OnyxG4MonopolePhysics::ConstructProcess() {
  if (verboseLevel > 0) G4cout << "OnyxG4MonopolePhysics::ConstructProcess" << G4endl;
  auto* pmanager = new G4ProcessManager(mpl);
  mpl->SetProcessManager(pmanager);
  const G4double emax = 10 * mpl->GetPDGMass();
  // Energy-loss processes stop a particle below their lowest energy, depositing what is left. A
  // slow heavy monopole (mass 1e16 GeV, beta 1e-3) has only 5e-7 of its mass as kinetic energy, so
  // a fixed fraction of the mass would dump it all in the first step: the lowest energy is that of
  // beta = 1e-5 instead.
  const G4double emin = std::min(emax / 1000000.0, 0.5 * mpl->GetPDGMass() * 1e-10);
  const G4int nbin = 10000;
  const G4double magn = OnyxG4Monopole::MagneticCharge();
  if (magn != 0)
    pmanager->AddProcess(new OnyxG4MonopoleTransportation(mpl, 1), -1, 0, 0);
  else
    pmanager->AddProcess(new G4Transportation(1), -1, 0, 0);
  G4int idx = 1;
  if (mpl->GetPDGCharge() != 0) {
    auto* hion = new G4hIonisation("hIoni");
    hion->SetDEDXBinning(nbin);
    hion->SetMinKinEnergy(emin);
    hion->SetMaxKinEnergy(emax);
    pmanager->AddProcess(hion, -1, idx, idx);
    ++idx;
  }
  if (magn != 0) {
    auto* mplion = new G4mplIonisation(magn, "mplIoni");
    mplion->SetDEDXBinning(nbin);
    mplion->SetMinKinEnergy(emin);
    mplion->SetMaxKinEnergy(emax);
    Models().push_back(std::make_unique<G4mplIonisationWithDeltaModel>(magn, "PAI"));
    mplion->AddEmModel(0, Models().back().get(), Models().back().get());
    pmanager->AddProcess(mplion, -1, idx, idx);
    ++idx;
  }
  pmanager->AddProcess(new G4StepLimiter("StepLimiter"), -1, -1, idx);
}

OnyxG4MonopolePhysicsMessenger::OnyxG4MonopolePhysicsMessenger(OnyxG4MonopolePhysics* physics) : phys(physics) {
  mPhysicsDir = std::make_unique<G4UIdirectory>("/monopole/");
  mPhysicsDir->SetGuidance("monopole control");

  mPhysicsCmd = std::make_unique<G4UIcommand>("/monopole/setup", this);
  mPhysicsCmd->SetGuidance("Setup monopole");
  auto* qmag = new G4UIparameter("qmag", 'd', false);
  qmag->SetGuidance("Magnetic charge");
  qmag->SetDefaultValue("1");
  mPhysicsCmd->SetParameter(qmag);
  auto* qelec = new G4UIparameter("qelec", 'd', false);
  qelec->SetGuidance("Electric charge charge");
  qelec->SetDefaultValue("0");
  mPhysicsCmd->SetParameter(qelec);
  auto* mass = new G4UIparameter("mass", 'd', false);
  mass->SetGuidance("mass");
  mass->SetParameterRange("mass>0.");
  mass->SetDefaultValue("100");
  mPhysicsCmd->SetParameter(mass);
  auto* unit = new G4UIparameter("unit", 's', false);
  unit->SetDefaultValue("GeV");
  mPhysicsCmd->SetParameter(unit);
  mPhysicsCmd->AvailableForStates(G4State_PreInit);

  mCmd = std::make_unique<G4UIcmdWithADouble>("/monopole/magCharge", this);
  mCmd->SetGuidance("Set monopole magnetic charge number");
  mCmd->SetParameterName("Qmag", false);
  mCmd->AvailableForStates(G4State_PreInit);

  zCmd = std::make_unique<G4UIcmdWithADouble>("/monopole/elCharge", this);
  zCmd->SetGuidance("Set monopole electric charge number");
  zCmd->SetParameterName("Qel", false);
  zCmd->AvailableForStates(G4State_PreInit);

  massCmd = std::make_unique<G4UIcmdWithADoubleAndUnit>("/monopole/mass", this);
  massCmd->SetGuidance("Set monopole mass");
  massCmd->SetParameterName("Mass", false);
  massCmd->SetRange("Mass>0.");
  massCmd->SetUnitCategory("Energy");
  massCmd->AvailableForStates(G4State_PreInit);
}

OnyxG4MonopolePhysicsMessenger::~OnyxG4MonopolePhysicsMessenger() = default;

void OnyxG4MonopolePhysicsMessenger::SetNewValue(G4UIcommand* command, G4String newValue) {
  if (command == mPhysicsCmd.get()) {
    G4double q = 0, z = 0, m = 0;
    G4String unit;
    std::istringstream is(newValue);
    is >> q >> z >> m >> unit;
    phys->SetMagneticCharge(q);
    phys->SetElectricCharge(z);
    phys->SetMonopoleMass(m * G4UnitDefinition::GetValueOf(unit));
  } else if (command == mCmd.get()) {
    phys->SetMagneticCharge(G4UIcmdWithADouble::GetNewDoubleValue(newValue.c_str()));
  } else if (command == zCmd.get()) {
    phys->SetElectricCharge(G4UIcmdWithADouble::GetNewDoubleValue(newValue.c_str()));
  } else if (command == massCmd.get()) {
    phys->SetMonopoleMass(G4UIcmdWithADoubleAndUnit::GetNewDoubleValue(newValue.c_str()));
  }
}

}  // namespace g4ox
