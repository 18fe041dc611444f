// The user action that decides which transported tracks become stored particles, records their
// trajectories, and publishes the track id under which the current track's deposits are kept
// (its own id when stored, else its nearest stored ancestor's, else -999).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "G4ThreeVector.hh"
#include "Simulation/Particle.h"
#include "Simulation/ParticleNavigator.h"
#include "nutools/G4Base/UserAction.h"

namespace geo {
class Geometry;
}

namespace g4ox {

class ParticleListAction : public g4b::UserAction {
public:
  /// Energy threshold in GeV (tracks below it are not stored, primaries excepted).
  ParticleListAction(double energyCut = 0, bool manyParticles = false);
  ~ParticleListAction() override;

  void Config(fhicl::ParameterSet const& pset) override;
  void PrintConfig(std::string const& opt) override;
  void BeginOfEventAction(const G4Event*) override;
  void EndOfEventAction(const G4Event*) override;
  void PreTrackingAction(const G4Track* track) override;
  void PostTrackingAction(const G4Track* track) override;
  void SteppingAction(const G4Step* step) override;

  static int GetCurrentTrackID() { return fCurrentTrackID; }
  static int GetTrackIDOffset() { return fTrackIDOffset; }
  void ResetTrackIDOffset(int offset = 0) { fTrackIDOffset = offset; }
  /// The stored particles in ascending track id; moves the offset to the highest id + 100.
  std::vector<sim::Particle> GetList() const;
  /// Nearest stored ancestor of a dropped track, -999 when the id was never mapped.
  int GetParentage(int trackid) const;
  const sim::ParticleNavigator& Navigator() const { return *fParticleNav; }

private:
  bool InsideBigBox(const G4ThreeVector& posMM) const;
  void AddPoint(const G4ThreeVector& posMM, double t, const G4ThreeVector& momMeV, double eMeV);

  geo::Geometry* fGeo = nullptr;
  double fEnergyCut;  // MeV
  bool fManyParticles;
  bool fRecordFirstBrem = false;
  bool fRecordFirstPair = false;
  bool fStoreTrajOutsideBigBox = false;
  std::unique_ptr<sim::ParticleNavigator> fParticleNav;
  std::map<int, int> fParentIDMap;
  bool fisFirstBremRecorded = false;
  bool fisFirstPairRecorded = false;

  static sim::Particle* fParticle;
  static int fCurrentTrackID;
  static int fTrackIDOffset;
};

/// Adds every stored particle to its stored mother's daughters at the end of a Geant4 event.
class UpdateDaughterInformation {
public:
  UpdateDaughterInformation() = default;
  void SetParticleNav(sim::ParticleNavigator* nav) { fParticleNav = nav; }
  void operator()(std::pair<const int, sim::Particle*>& entry);

private:
  sim::ParticleNavigator* fParticleNav = nullptr;
};

}  // namespace g4ox
