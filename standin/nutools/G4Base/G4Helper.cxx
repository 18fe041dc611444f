#include "nutools/G4Base/G4Helper.h"

#include "nutools/G4Base/ConvertMCTruthToG4.h"

#include <cmath>
#include <iostream>
#include <sstream>

#include "G4Event.hh"
#include "G4Exception.hh"
#include "G4GDMLParser.hh"
#include "G4IonTable.hh"
#include "G4ParticleDefinition.hh"
#include "G4ParticleTable.hh"
#include "G4PhysListFactory.hh"
#include "G4PrimaryParticle.hh"
#include "G4PrimaryVertex.hh"
#include "G4RunManager.hh"
#include "G4StateManager.hh"
#include "G4SystemOfUnits.hh"
#include "G4UImanager.hh"
#include "G4VModularPhysicsList.hh"
#include "G4VPhysicsConstructor.hh"
#include "G4VUserDetectorConstruction.hh"
#include "G4VUserPrimaryGeneratorAction.hh"
#include "cetlib_except/exception.h"
#include "messagefacility/MessageLogger/MessageLogger.h"
#include "nutools/G4Base/G4PhysicsProcessFactorySingleton.h"
#include "nutools/G4Base/PrimaryParticleInformation.h"
#include "nutools/G4Base/UserActionManager.h"

namespace g4b {

namespace {

int gLiveHelpers = 0;

class GDMLDetector : public G4VUserDetectorConstruction {
public:
  explicit GDMLDetector(G4VPhysicalVolume* world) : fWorld(world) {}
  G4VPhysicalVolume* Construct() override { return fWorld; }

private:
  G4VPhysicalVolume* fWorld;
};

bool Finite(const TLorentzVector& v) {
  return std::isfinite(v.X()) && std::isfinite(v.Y()) && std::isfinite(v.Z()) && std::isfinite(v.T());
}

}  // namespace

void ConvertMCTruthToG4::GeneratePrimaries(G4Event* event) {
  G4ParticleTable* table = G4ParticleTable::GetParticleTable();
  for (const simb::MCTruth* truth : fTruths) {
    if (!truth) continue;
    for (int i = 0; i < truth->NParticles(); ++i) {
      const simb::MCParticle& p = truth->GetParticle(i);
      if (p.StatusCode() != 1) continue;
      if (p.NumberTrajectoryPoints() == 0 || !Finite(p.Position(0)) || !Finite(p.Momentum(0)))
        throw cet::exception("G4Helper") << "primary particle " << i << " (code " << p.PdgCode()
                                         << ") of a generator record has no finite position and momentum\n";
      const int pdg = p.PdgCode();
      const G4ParticleDefinition* def = nullptr;
      const bool nucleus = pdg > 1000000000 && pdg < 2000000000;
      if (nucleus) def = table->GetIonTable()->GetIon((pdg / 10000) % 1000, (pdg / 10) % 1000);
      else if (pdg < 2000000000) def = table->FindParticle(pdg);
      if (!def) {
        ++fSkipped;
        mf::LogWarning("G4Helper") << "particle code " << pdg << " at index " << i
                                   << " of a generator record is unknown to the particle table: not transported";
        continue;
      }
      const TLorentzVector& x = p.Position(0);
      const TLorentzVector& m = p.Momentum(0);
      auto* particle = new G4PrimaryParticle(def, m.Px() * GeV, m.Py() * GeV, m.Pz() * GeV);
      // Nuclei take the record's mass; any other particle whose table mass would change its
      // energy takes the record's invariant mass, so the primary starts with the record's E.
      const double tableE = std::sqrt(m.P() * m.P() + std::pow(def->GetPDGMass() / GeV, 2));
      if (nucleus && p.Mass() > 0) particle->SetMass(p.Mass() * GeV);
      else if (std::abs(tableE - m.E()) > 1e-7 && m.M2() > 0) particle->SetMass(m.M() * GeV);
      auto* info = new PrimaryParticleInformation();
      info->SetMCTruth(truth, i);
      particle->SetUserInformation(info);
      auto* vertex = new G4PrimaryVertex(x.X() * cm, x.Y() * cm, x.Z() * cm, x.T() * ns);
      vertex->SetPrimary(particle);
      event->AddPrimaryVertex(vertex);
    }
  }
}

void PrimaryParticleInformation::Print() const {
  std::cout << "PrimaryParticleInformation: record " << fMCTruth << ", particle " << fMCParticleIndex << "\n";
}

G4Helper::G4Helper(std::string const& macro, std::string const& physList, std::string const& gdml)
    : fG4MacroPath(macro), fG4PhysListName(physList), fGDMLFile(gdml) {
  if (gLiveHelpers > 0)
    throw cet::exception("G4Helper") << "a second G4Helper was made while one lives: Geant4 has one state per "
                                        "process; release the old driver before building a new one\n";
  ++gLiveHelpers;
}

G4Helper::~G4Helper() {
  if (fRunManager) UserActionManager::Instance()->EndRun(fRunManager->GetCurrentRun());
  fRunManager.reset();
  --gLiveHelpers;
}

long G4Helper::SkippedPrimaries() const { return fConvertMCTruth ? fConvertMCTruth->fSkipped : 0; }

void G4Helper::InitPhysics() {
  if (fGDMLFile.empty()) throw cet::exception("G4Helper") << "no GDML file given for the transport geometry\n";
  try {
    fRunManager = std::make_unique<G4RunManager>();
    G4GDMLParser parser;
    parser.SetOverlapCheck(fCheckOverlaps);
    parser.Read(fGDMLFile, fValidateGDMLSchema);
    fRunManager->SetUserInitialization(new GDMLDetector(parser.GetWorldVolume()));
  } catch (const G4ExceptionError& e) {
    throw cet::exception("G4Helper") << "cannot read the GDML file \"" << fGDMLFile << "\": " << e.what() << "\n";
  }
  // Physics list: the reference list, then the extra constructors named after '+'.
  std::vector<std::string> parts;
  std::stringstream names(fG4PhysListName);
  for (std::string part; std::getline(names, part, '+');) parts.push_back(part);
  if (parts.empty()) parts.push_back("");
  G4PhysListFactory factory;
  G4VModularPhysicsList* list = factory.IsReferencePhysList(parts[0]) ? factory.GetReferencePhysList(parts[0]) : nullptr;
  if (!list) throw cet::exception("G4Helper") << "unknown physics list \"" << parts[0] << "\" in \"" << fG4PhysListName << "\"\n";
  for (size_t i = 1; i < parts.size(); ++i) {
    G4VPhysicsConstructor* ctor = G4PhysicsProcessFactorySingleton::Instance().GetPhysicsProcess(parts[i]);
    if (!ctor) {
      delete list;
      cet::exception e("G4Helper");
      e << "unknown physics constructor \"" << parts[i] << "\" in physics list \"" << fG4PhysListName
        << "\"; registered:";
      for (const auto& n : G4PhysicsProcessFactorySingleton::Instance().AvailablePhysicsProcesses()) e << " " << n;
      throw e << "\n";
    }
    list->RegisterPhysics(ctor);
  }
  fRunManager->SetUserInitialization(list);
  G4ParticleTable::GetParticleTable();  // the built-in particles
}

void G4Helper::SetUserAction() {
  if (!fRunManager) InitPhysics();
  UserActionManager* uam = UserActionManager::Instance();
  fRunManager->SetUserAction(static_cast<G4UserRunAction*>(uam));
  fRunManager->SetUserAction(static_cast<G4UserEventAction*>(uam));
  fRunManager->SetUserAction(static_cast<G4UserTrackingAction*>(uam));
  fRunManager->SetUserAction(static_cast<G4UserSteppingAction*>(uam));
  fRunManager->SetUserAction(static_cast<G4UserStackingAction*>(uam));
  fConvertMCTruth = std::make_unique<ConvertMCTruthToG4>();
  fRunManager->SetUserAction(fConvertMCTruth.get());
  // The macro runs in PreInit, so its commands (e.g. "/monopole/...") precede physics construction.
  if (!fG4MacroPath.empty()) {
    try {
      G4UImanager::GetUIpointer()->ExecuteMacroFile(fG4MacroPath.c_str());
    } catch (const G4ExceptionError& e) {
      throw cet::exception("G4Helper") << "the Geant4 macro \"" << fG4MacroPath << "\" failed: " << e.what() << "\n";
    }
  }
  try {
    fRunManager->Initialize();
  } catch (const G4ExceptionError& e) {
    throw cet::exception("G4Helper") << "Geant4 initialisation failed: " << e.what() << "\n";
  }
}

bool G4Helper::G4Run(std::vector<const simb::MCTruth*>& primaries) {
  if (!fConvertMCTruth) SetUserAction();
  fConvertMCTruth->fTruths = primaries;
  fRunManager->BeamOn(1);
  fConvertMCTruth->fTruths.clear();
  return true;
}

bool G4Helper::G4Run(const simb::MCTruth* primary) {
  std::vector<const simb::MCTruth*> v{primary};
  return G4Run(v);
}

bool G4Helper::G4Run(art::Ptr<simb::MCTruth>& primary) {
  std::vector<const simb::MCTruth*> v{primary.get()};
  return G4Run(v);
}

}  // namespace g4b
