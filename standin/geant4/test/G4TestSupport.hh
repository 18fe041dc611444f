// Small helpers of the engine's tests: a run manager on a GDML file with a particle gun.
#pragma once

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "G4Event.hh"
#include "G4GDMLParser.hh"
#include "G4ParticleDefinition.hh"
#include "G4ParticleTable.hh"
#include "G4PhysListFactory.hh"
#include "G4PrimaryParticle.hh"
#include "G4PrimaryVertex.hh"
#include "G4RunManager.hh"
#include "G4SystemOfUnits.hh"
#include "G4VModularPhysicsList.hh"
#include "G4VUserDetectorConstruction.hh"
#include "G4VUserPrimaryGeneratorAction.hh"

namespace g4test {

/// A generated detector file of the build tree (Geometry/gdml/<name>).
inline std::string DetectorFile(const std::string& name) {
  const char* build = std::getenv("ONYX_BUILD_DIR");
  return std::string(build ? build : ".") + "/Geometry/gdml/" + name;
}

class GdmlDetector : public G4VUserDetectorConstruction {
 public:
  explicit GdmlDetector(const std::string& file) { fParser.Read(file); }
  G4VPhysicalVolume* Construct() override { return fParser.GetWorldVolume(); }

 private:
  G4GDMLParser fParser;
};

/// One particle per event from a fixed point, or whatever the function adds.
class Gun : public G4VUserPrimaryGeneratorAction {
 public:
  std::function<void(G4Event*)> generate;
  void GeneratePrimaries(G4Event* event) override { generate(event); }
  void Set(int pdg, const G4ThreeVector& position, const G4ThreeVector& direction, double kineticEnergy) {
    generate = [=](G4Event* event) {
      const G4ParticleDefinition* def = G4ParticleTable::GetParticleTable()->FindParticle(pdg);
      const double m = def->GetPDGMass();
      const double p = std::sqrt(kineticEnergy * (kineticEnergy + 2 * m));
      auto* v = new G4PrimaryVertex(position, 0);
      v->SetPrimary(new G4PrimaryParticle(pdg, p * direction.x(), p * direction.y(), p * direction.z()));
      event->AddPrimaryVertex(v);
    };
  }
};

/// A run manager with the detector file and the reference physics, initialised.
struct Setup {
  std::unique_ptr<G4RunManager> runManager;
  Gun gun;
  explicit Setup(const std::string& file) : runManager(std::make_unique<G4RunManager>()) {
    runManager->SetUserInitialization(new GdmlDetector(file));
    G4PhysListFactory factory;
    runManager->SetUserInitialization(factory.GetReferencePhysList("QGSP_BERT"));
    runManager->SetUserAction(&gun);
    runManager->Initialize();
  }
};

}  // namespace g4test
