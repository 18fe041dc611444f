// The user action that records the energy that tracks deposit in scintillator cells: one
// sim::FLSHit per passage of one track through one cell (points in the cell's frame, cm; plain and
// Birks-corrected deposit per step, GeV), one sim::FLSHitList per Geant4 event. It also stops
// tracks leaving the detector's big box and, with the rock veto on, kills charged tracks starting
// in rock that cannot reach its boundary above the energy threshold.
#pragma once

#include <memory>
#include <string>

#include "G4EmSaturation.hh"
#include "Simulation/FLSHit.h"
#include "Simulation/FLSHitList.h"
#include "nutools/G4Base/UserAction.h"

class G4EnergyLossForExtrapolator;
class G4Material;
class TGeoManager;
namespace geo {
class CellGeo;
class Geometry;
}

namespace g4ox {

class FLSHitListAction : public g4b::UserAction {
public:
  FLSHitListAction();
  /// Threshold in GeV; the extrapolator of the rock veto is made when `rockVeto` is on.
  FLSHitListAction(double energyThreshold, bool rockVeto);
  ~FLSHitListAction() override;

  void Config(fhicl::ParameterSet const& pset) override;
  void PrintConfig(std::string const& opt) override;
  void BeginOfEventAction(const G4Event*) override;
  void EndOfEventAction(const G4Event*) override;
  void PreTrackingAction(const G4Track* track) override;
  void PostTrackingAction(const G4Track* track) override;
  void SteppingAction(const G4Step* step) override;

  const sim::FLSHitList& GetList() const { return *fFLSHitList; }
  /// Hands over the event's hits (the list is emptied when the next event begins anyway).
  sim::FLSHitList TakeList() { return std::move(*fFLSHitList); }
  /// Writes the world and detector-enclosure boxes to standard output.
  void ParticleProjection(const G4Track* track) const;
  /// Merges, cell by cell and track by track, all records of one track in one cell into one.
  static void SuppressFLSHitList(sim::FLSHitList& list);

private:
  bool IsRockVetoed(const G4Track* track);
  double ScintillatorDensity();
  void CloseHit(const double* postWorld);
  /// IdToCell, remembering the last cell: a track's steps mostly stay in one cell.
  const geo::CellGeo* CellOf(geo::CellUniqueId id, int& plane, int& cell);

  geo::Geometry* fGeo = nullptr;
  std::unique_ptr<sim::FLSHit> fFLSHit;
  std::unique_ptr<sim::FLSHitList> fFLSHitList;
  double fEnergyCut = 0;  // MeV
  double fBirksConstant = 0;
  bool fIsRockVetoChecked = false;
  bool fIsRockVetoUsed = false;
  std::unique_ptr<G4EnergyLossForExtrapolator> fEnergyExtrapolator;
  G4EmSaturation fEmSaturation;
  bool fIsParticleInsideDetectorBigBox = false;
  bool fPerformFLSHitListSuppression = false;
  // Deposits of steps whose cell was not found, added to the next hit the track opens.
  float fPendingEdep = 0;
  float fPendingEdepBirks = 0;
  // The density is looked up once per geometry, the material's Birks constant written only when
  // it changes.
  TGeoManager* fDensityGeo = nullptr;
  double fDensity = 0;
  const G4Material* fBirksMaterial = nullptr;
  double fBirksWritten = -1;
  geo::CellUniqueId fLastId = 0;
  const geo::CellGeo* fLastCell = nullptr;
  int fLastPlane = 0, fLastCellNo = 0;
};

}  // namespace g4ox
