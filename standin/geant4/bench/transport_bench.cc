// Transport engine benchmarks on the far detector with empty user actions: per-step cost against
// the navigator's own boundary stepping, muon events (along the beam and downward at 30 degrees),
// electron showers, and initialisation.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include <CLHEP/Random/Random.h>

#include "G4Event.hh"
#include "G4GDMLParser.hh"
#include "G4ParticleDefinition.hh"
#include "G4ParticleTable.hh"
#include "G4PhysListFactory.hh"
#include "G4PrimaryParticle.hh"
#include "G4PrimaryVertex.hh"
#include "G4RunManager.hh"
#include "G4Step.hh"
#include "G4SystemOfUnits.hh"
#include "G4Track.hh"
#include "G4UserSteppingAction.hh"
#include "G4VModularPhysicsList.hh"
#include "G4VUserDetectorConstruction.hh"
#include "G4VUserPrimaryGeneratorAction.hh"
#include "g4lite/Engine.hh"
#include "g4lite/Geometry.hh"

#include "TGeoNavigator.h"

namespace {

std::string FarFile() {
  const char* build = std::getenv("ONYX_BUILD_DIR");
  return std::string(build ? build : ".") + "/Geometry/gdml/fardet-2013.gdml";
}

class Detector : public G4VUserDetectorConstruction {
 public:
  Detector() { fParser.Read(FarFile()); }
  G4VPhysicalVolume* Construct() override { return fParser.GetWorldVolume(); }
 private:
  G4GDMLParser fParser;
};

class Gun : public G4VUserPrimaryGeneratorAction {
 public:
  int pdg = 13;
  double T = 2 * GeV;
  G4ThreeVector position, direction{0, 0, 1};
  bool randomTransverse = true;
  void GeneratePrimaries(G4Event* e) override {
    const G4ParticleDefinition* d = G4ParticleTable::GetParticleTable()->FindParticle(pdg);
    const double p = std::sqrt(T * (T + 2 * d->GetPDGMass()));
    G4ThreeVector x = position;
    // Random offsets across the entry face (perpendicular to the face's normal axis).
    const double a = (G4UniformRand() - 0.5) * 10000, b = (G4UniformRand() - 0.5) * 10000;
    if (randomTransverse) x += std::abs(direction.z()) > 0.9 ? G4ThreeVector(a, b, 0) : G4ThreeVector(a, 0, b);
    auto* v = new G4PrimaryVertex(x, 0);
    v->SetPrimary(new G4PrimaryParticle(pdg, p * direction.x(), p * direction.y(), p * direction.z()));
    e->AddPrimaryVertex(v);
  }
};

// Counts steps with an otherwise empty stepping action.
class Counter : public G4UserSteppingAction {
 public:
  long steps = 0;
  void UserSteppingAction(const G4Step*) override { ++steps; }
};

struct Far {
  std::unique_ptr<G4RunManager> rm;
  Gun gun;
  Far() : rm(std::make_unique<G4RunManager>()) {
    rm->SetUserInitialization(new Detector);
    rm->SetUserInitialization(G4PhysListFactory().GetReferencePhysList("QGSP_BERT"));
    rm->SetUserAction(&gun);
    rm->Initialize();
  }
};

Far& Shared() {
  static Far far;
  return far;
}

void RunEvents(benchmark::State& state, int pdg, double T, G4ThreeVector position, G4ThreeVector direction) {
  Far& far = Shared();
  far.gun.pdg = pdg;
  far.gun.T = T;
  far.gun.position = position;
  far.gun.direction = direction.unit();
  long steps = 0, tracks = 0, events = 0;
  for (auto _ : state) {
    far.rm->BeamOn(1);
    steps += far.rm->GetEngine()->StepsInEvent();
    tracks += far.rm->GetEngine()->TracksInEvent();
    ++events;
  }
  state.counters["steps/event"] = static_cast<double>(steps) / events;
  state.counters["tracks/event"] = static_cast<double>(tracks) / events;
  state.counters["ns/step"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_MuonAlongBeam(benchmark::State& state) { RunEvents(state, 13, 2 * GeV, G4ThreeVector(0, 0, 5), {0, 0, 1}); }
void BM_MuonDownward30(benchmark::State& state) {
  // From the top face (y = +765 cm) at 30 degrees from the vertical, in the y-z plane.
  RunEvents(state, 13, 2 * GeV, G4ThreeVector(0, 7640, 20000), {0, -std::cos(M_PI / 6), std::sin(M_PI / 6)});
}
void BM_ElectronShower(benchmark::State& state) { RunEvents(state, 11, 2 * GeV, G4ThreeVector(0, 0, 5), {0, 0, 1}); }

// Baseline: the engine navigator's own FindNextBoundary + Step along straight lines through the
// detector (the cost of geometry alone).
void BM_NavigatorBaseline(benchmark::State& state) {
  Far& far = Shared();
  TGeoNavigator* nav = far.rm->GetEngine()->GetGeometry()->Navigator();
  long steps = 0;
  double x = 0;
  for (auto _ : state) {
    x = std::fmod(x + 37.1, 1000.0);
    nav->InitTrack(x - 500, 123.4, 0.5, 0, 0, 1);
    for (int i = 0; i < 1000 && !nav->IsOutside(); ++i) {
      nav->FindNextBoundary(1e30);
      nav->Step(kTRUE, kTRUE);
      ++steps;
    }
  }
  state.counters["ns/step"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}


BENCHMARK(BM_NavigatorBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MuonAlongBeam)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MuonDownward30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ElectronShower)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Initialisation first, before the shared run manager exists (only one may live).
  {
    const auto t0 = std::chrono::steady_clock::now();
    auto rm = std::make_unique<G4RunManager>();
    rm->SetUserInitialization(new Detector);
    rm->SetUserInitialization(G4PhysListFactory().GetReferencePhysList("QGSP_BERT"));
    rm->Initialize();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    std::printf("initialisation (far file, all tables): %.1f ms\n", ms);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
