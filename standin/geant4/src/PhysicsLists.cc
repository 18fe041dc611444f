// Physics lists, physics constructors and the reference-list factory.
#include <algorithm>

#include "G4PhysListFactory.hh"
#include "G4ProductionCutsTable.hh"
#include "G4SystemOfUnits.hh"
#include "G4VModularPhysicsList.hh"
#include "G4VUserPhysicsList.hh"
#include "g4lite/Config.hh"

namespace g4lite {
Config& Config::Instance() {
  static Config config;
  return config;
}

namespace {
// The engine's one physics: every standard particle gets the built-in models; constructors
// registered on top (monopole physics) add their own processes.
class ReferencePhysicsList : public G4VModularPhysicsList {
 public:
  explicit ReferencePhysicsList(const G4String& name) : fName(name) {}
  const G4String& Name() const { return fName; }

 private:
  G4String fName;
};
}  // namespace
}  // namespace g4lite

void G4VUserPhysicsList::SetCuts() {
  for (double& c : g4lite::Config::Instance().cutRange) c = fDefaultCut / mm;
  G4ProductionCutsTable::GetProductionCutsTable()->GetDefaultProductionCuts()->SetProductionCut(fDefaultCut);
}

void G4VUserPhysicsList::SetDefaultCutValue(G4double newCutValue) {
  if (!(newCutValue >= 0)) {
    G4ExceptionDescription d;
    d << "the default cut value " << newCutValue << " mm is negative";
    G4Exception("G4VUserPhysicsList::SetDefaultCutValue", "Run0017", FatalErrorInArgument, d);
  }
  fDefaultCut = newCutValue;
  SetCuts();
}

void G4VUserPhysicsList::SetCutValue(G4double aCut, const G4String& particleName) {
  static const char* const kNames[] = {"gamma", "e-", "e+", "proton"};
  for (int i = 0; i < 4; ++i)
    if (particleName == kNames[i]) g4lite::Config::Instance().cutRange[i] = aCut / mm;
  G4ProductionCutsTable::GetProductionCutsTable()->GetDefaultProductionCuts()->SetProductionCut(aCut, particleName);
}

void G4VUserPhysicsList::SetMaxStepInMaterial(const G4String& material, G4double maxStep) {
  g4lite::Config::Instance().maxStep[material] = maxStep / mm;
}

void G4VModularPhysicsList::ConstructParticle() {
  for (auto& c : fConstructors) c->ConstructParticle();
}

void G4VModularPhysicsList::ConstructProcess() {
  for (auto& c : fConstructors) c->ConstructProcess();
}

void G4VModularPhysicsList::RegisterPhysics(G4VPhysicsConstructor* physics) {
  if (!physics) return;
  for (auto& c : fConstructors) {
    if (c->GetPhysicsName() == physics->GetPhysicsName()) {
      G4ExceptionDescription d;
      d << "a physics constructor named \"" << physics->GetPhysicsName() << "\" is already registered";
      G4Exception("G4VModularPhysicsList::RegisterPhysics", "Run0101", JustWarning, d);
      delete physics;
      return;
    }
  }
  fConstructors.emplace_back(physics);
}

const G4VPhysicsConstructor* G4VModularPhysicsList::GetPhysics(G4int index) const {
  return index >= 0 && index < GetNumberOfPhysics() ? fConstructors[static_cast<size_t>(index)].get() : nullptr;
}

const G4VPhysicsConstructor* G4VModularPhysicsList::GetPhysics(const G4String& name) const {
  for (auto& c : fConstructors)
    if (c->GetPhysicsName() == name) return c.get();
  return nullptr;
}

void G4VModularPhysicsList::RemovePhysics(const G4String& name) {
  fConstructors.erase(std::remove_if(fConstructors.begin(), fConstructors.end(),
                                     [&](const auto& c) { return c->GetPhysicsName() == name; }),
                      fConstructors.end());
}

const std::vector<G4String>& G4PhysListFactory::AvailablePhysLists() const {
  static const std::vector<G4String> names = {"QGSP_BERT",    "QGSP_BERT_HP", "FTFP_BERT", "FTFP_BERT_HP",
                                              "QGSP_BIC",     "QGSP_BIC_HP",  "QGSP_BERT_EMV", "QGSP_BERT_EMX",
                                              "QGSP_BERT_EMY", "FTFP_BERT_EMV", "QGSP_FTFP_BERT", "Shielding"};
  return names;
}

G4bool G4PhysListFactory::IsReferencePhysList(const G4String& name) const {
  const auto& names = AvailablePhysLists();
  return std::find(names.begin(), names.end(), name) != names.end();
}

G4VModularPhysicsList* G4PhysListFactory::GetReferencePhysList(const G4String& name) {
  if (!IsReferencePhysList(name)) {
    G4cerr << "### G4PhysListFactory WARNING: PhysicsList " << name << " is not known" << G4endl;
    return nullptr;
  }
  if (fVerbose > 0) G4cout << "<<< Reference Physics List " << name << " is built" << G4endl;
  return new g4lite::ReferencePhysicsList(name);
}
