// The back-tracking service: for a simulated event, which simulated particles and which generator
// interactions made a hit, a hit list, a track or a slice. It rebuilds its truth maps on the
// pre-event signal from the products the event holds then (deposits and particles under
// "GeantModuleLabel", photon signals under "PhotonModuleLabel"); a module that puts those products
// itself calls Rebuild() afterwards. On recorded data it holds no truth and every answer is empty.
//
// Ownership: particles, truth pointers and the navigator returned by pointer or reference belong
// to the service and stay valid until the next Rebuild(); deposit and photon-signal lists are
// returned as copies. Layout and the rules for ids without a stored interaction:
// docs/truth-matching.md.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <boost/container/small_vector.hpp>

#include "OnyxDAQConventions/DAQConventions.h"
#include "OnyxDAQConventions/GeoView.h"
#include "OnyxDAQConventions/OfflineChan.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Track.h"
#include "RecoBase/WeightedHit.h"
#include "RecoBaseHit/CellHit.h"
#include "Simulation/FLSHit.h"
#include "Simulation/Particle.h"
#include "Simulation/ParticleNavigator.h"
#include "Simulation/PhotonSignal.h"
#include "TVector3.h"
#include "art/Framework/Services/Registry/ServiceMacros.h"
#include "canvas/Persistency/Common/Ptr.h"
#include "canvas/Persistency/Common/PtrVector.h"
#include "nusimdata/SimulationBase/MCTruth.h"

namespace art {
class ActivityRegistry;
class Event;
}  // namespace art
namespace fhicl {
class ParameterSet;
}

namespace cheat {

/// One particle's share of a hit or hit list.
struct TrackIDE {
  int trackID = 0;         ///< track id as the deposits carry it
  float energyFrac = 0;    ///< share of the summed deposit energy
  float energy = 0;        ///< summed deposit energy of this particle (GeV)
};

/// True when a has less energy than b.
bool CompareByEnergy(const TrackIDE& a, const TrackIDE& b);

/// An interaction with its index in the service's truth list.
struct NeutrinoWithIndex {
  art::Ptr<simb::MCTruth> neutrinoInt;
  unsigned int truthColIndex = 0;
};

/// One interaction as seen by one slice.
struct NeutrinoEffPur {
  art::Ptr<simb::MCTruth> neutrinoInt;
  double efficiency = 0;
  double purity = 0;
  unsigned int truthColIndex = 0;
  double energySlice = 0;  ///< GeV
  double energyTotal = 0;  ///< GeV
  int nSliceHits = 0;
  int nTotalHits = 0;

  /// Descending orders: true when a has the greater efficiency (purity).
  static bool sort_eff(const NeutrinoEffPur& a, const NeutrinoEffPur& b) { return a.efficiency > b.efficiency; }
  static bool sort_pur(const NeutrinoEffPur& a, const NeutrinoEffPur& b) { return a.purity > b.purity; }
};

/// One track's best particle.
struct ParticleEffPur {
  int trackID = -1;  ///< -1 when none
  double efficiency = 0;
  double purity = 0;
  int pdg = 0;
};

class BackTracker {
public:
  /// Deposits of tracks that have no stored ancestor carry this id; it names no particle.
  static constexpr int kNoAncestorTrackID = -999;

  BackTracker(const fhicl::ParameterSet& pset, art::ActivityRegistry& reg);
  /// A service without a registry (programs, benchmarks): call Rebuild() yourself.
  explicit BackTracker(const fhicl::ParameterSet& pset);

  /// Reads "GeantModuleLabel", "PhotonModuleLabel", "DoHitsCheck", "MinContribFrac",
  /// "MinPhysicsHits", "MinPhysicsFrac".
  void reconfigure(const fhicl::ParameterSet& pset);

  /// Refills every per-event map from the event's simulation products. Throws what the framework
  /// throws (a duplicate track id, a missing association product).
  void Rebuild(const art::Event& evt);

  // ---- truth maps and lookups by track id ----
  bool HaveTruthInfo() const { return fHaveTruthInfo; }
  const sim::ParticleNavigator& ParticleNavigator() const { return fParticleNav; }
  std::set<int> GetTrackIDList() const { return fTrackIDs; }
  /// The particle of |id|; null (with a warning) when the navigator lacks it or id is -999.
  const sim::Particle* TrackIDToParticle(const int& id) const;
  /// The eldest ancestor of |id| that the navigator holds.
  const sim::Particle* TrackIDToMotherParticle(const int& id) const;
  /// The interaction of |id|; throws cet::exception "BackTracker" naming the id when the id has no
  /// interaction index.
  const art::Ptr<simb::MCTruth>& TrackIDToMCTruth(const int& id) const;
  const art::Ptr<simb::MCTruth>& ParticleToMCTruth(const sim::Particle* p) const;
  /// The particles whose interaction is `mct`, ascending track id.
  std::vector<const sim::Particle*> MCTruthToParticles(const art::Ptr<simb::MCTruth>& mct) const;
  /// The deposits stored under exactly `id`, largest energy first.
  std::vector<sim::FLSHit> ParticleToFLSHit(const int& id) const;
  /// The same, keeping deposits of PDG code `pdg`.
  std::vector<sim::FLSHit> ParticleToFLSHit(int id, int pdg) const;
  std::vector<NeutrinoWithIndex> allMCTruth() const;
  /// Entries whose interaction has a neutrino; indices are those of the full truth list.
  std::vector<NeutrinoWithIndex> allNeutrinoInteractions() const;

  // ---- hit queries ----
  std::vector<sim::PhotonSignal> CellToPhotonSignal(const unsigned int& plane, const unsigned int& cell) const;
  /// The cell's signals in time with the hit, in stored order (largest count first).
  std::vector<sim::PhotonSignal> HitToPhotonSignal(const art::Ptr<rb::CellHit>& hit) const;
  std::vector<sim::FLSHit> CellToFLSHit(const unsigned int& plane, const unsigned int& cell) const;
  /// Deposits in the hit's cell of the particles with in-time photons, most photo-electrons first.
  /// Throws "BackTracker" when in-time signals have no deposit in the cell.
  std::vector<sim::FLSHit> HitToFLSHit(const art::Ptr<rb::CellHit>& hit) const;
  double EnergyFromTrackId(const art::Ptr<rb::CellHit>& hit, int trackID) const;
  /// The particle with the most in-time photo-electrons (lowest id among equals); null when none.
  const sim::Particle* HitToParticle(const art::Ptr<rb::CellHit>& hit, bool quiet = false) const;
  bool IsNoise(const art::Ptr<rb::CellHit>& hit) const;
  bool IsHitsNoise(const std::vector<art::Ptr<rb::CellHit>>& hits) const;
  /// Contributing particles of the list, most photo-electrons first (higher id among equals).
  std::vector<const sim::Particle*> HitsToParticle(const art::PtrVector<rb::CellHit>& hits) const;
  std::vector<TrackIDE> HitToTrackIDE(const art::Ptr<rb::CellHit>& hit) const;
  /// Energy per contributing track id over the list, largest energy first.
  std::vector<TrackIDE> HitsToTrackIDE(const art::PtrVector<rb::CellHit>& hits) const;
  std::vector<TrackIDE> HitsToTrackIDE(const std::vector<art::Ptr<rb::CellHit>>& hits) const;
  /// Energy-weighted mean of the matched deposits' midpoints; (-999, -999, -999) below 1e-5 GeV.
  TVector3 HitToXYZ(const art::Ptr<rb::CellHit>& hit) const;

  // ---- efficiency, purity, track matching ----
  double HitCollectionPurity(const std::set<int>& trackIDs, const std::vector<rb::WeightedHit>& whits,
                             std::map<int, double>* purMap = nullptr, std::map<int, int>* parents = nullptr,
                             bool energyPur = false) const;
  double HitCollectionPurity(const std::set<int>& trackIDs, const art::PtrVector<rb::CellHit>& hits,
                             std::map<int, double>* purMap = nullptr, std::map<int, int>* parents = nullptr,
                             bool energyPur = false) const;
  double HitCollectionEfficiency(std::set<int> trackIDs, const std::vector<rb::WeightedHit>& whits,
                                 const art::PtrVector<rb::CellHit>& allhits, const geo::View_t& view,
                                 std::map<int, double>* effMap = nullptr, bool energyEff = false,
                                 double* desiredEnergy = nullptr, double* totalEnergy = nullptr,
                                 int* desiredHits = nullptr, int* totalHits = nullptr) const;
  double HitCollectionEfficiency(std::set<int> trackIDs, const art::PtrVector<rb::CellHit>& hits,
                                 const art::PtrVector<rb::CellHit>& allhits, const geo::View_t& view,
                                 std::map<int, double>* effMap = nullptr, bool energyEff = false,
                                 double* desiredEnergy = nullptr, double* totalEnergy = nullptr,
                                 int* desiredHits = nullptr, int* totalHits = nullptr) const;
  /// At least 3 hits of each view whose shares include exactly `trackID`.
  bool PassMuonCuts(int trackID, const art::PtrVector<rb::CellHit>& hits) const;
  /// Greedy one-to-one matching in track order.
  std::vector<ParticleEffPur> TracksToParticles(const std::vector<art::Ptr<rb::Track>>& tracks,
                                                std::set<int> trackIDs, std::set<int> allowedDaughters,
                                                const art::PtrVector<rb::CellHit>& allhits) const;

  // ---- interaction matching ----
  std::vector<NeutrinoEffPur> SliceToNeutrinoInteractions(const art::PtrVector<rb::CellHit>& sliceHits,
                                                          const art::PtrVector<rb::CellHit>& allHits,
                                                          bool sortPur = false) const;
  std::vector<NeutrinoEffPur> SliceToNeutrinoInteractions(const art::Ptr<rb::Cluster>& slice,
                                                          const art::PtrVector<rb::CellHit>& allHits,
                                                          bool sortPur = false) const;
  std::vector<NeutrinoEffPur> SliceToMCTruth(const art::PtrVector<rb::CellHit>& sliceHits,
                                             const art::PtrVector<rb::CellHit>& allHits, bool sortPur = false) const;
  std::vector<NeutrinoEffPur> SliceToMCTruth(const art::Ptr<rb::Cluster>& slice,
                                             const art::PtrVector<rb::CellHit>& allHits, bool sortPur = false) const;
  /// One row per slice, one cell per truth-list entry.
  std::vector<std::vector<NeutrinoEffPur>> SlicesToMCTruthsTable(const art::PtrVector<rb::Cluster>& slices) const;
  /// One cluster per truth-list entry plus a last one, flagged noise, of the unattributed hits.
  std::vector<rb::Cluster> ClusterByTruth(const std::vector<art::Ptr<rb::CellHit>>& hits);
  /// The non-noise hits whose best particle belongs to `mct` (empty when it is not in the list).
  rb::Cluster MCTruthToCluster(const art::Ptr<simb::MCTruth>& mct, const std::vector<art::Ptr<rb::CellHit>>& hits);

private:
  /// Per-hit photo-electron tally: (track id, count), ascending track id.
  using Tally = boost::container::small_vector<std::pair<int, int>, 8>;
  /// One deposit as a cell list holds it: its index in fDeposits, its track id and GetEdep().
  struct DepositRef {
    std::uint32_t index;
    int trackID;
    float edep;
  };
  /// The truth of one cell: its deposits, largest energy first, and its photon signals, largest
  /// photo-electron count first. One lookup serves both.
  struct CellTruth {
    std::vector<DepositRef> deposits;
    std::vector<sim::PhotonSignal> signals;
  };
  /// One hit's matched deposits.
  using Matched = boost::container::small_vector<DepositRef, 16>;

  bool CloseInTime(const rb::CellHit& hit, const sim::PhotonSignal& sig) const;
  /// Adds the in-time photo-electrons of the hit's cell to the tally, per track id.
  void AccumulateHitContributions(const art::Ptr<rb::CellHit>& hit, Tally& tally) const;
  /// (count, track id) pairs of a tally, descending by count then track id.
  static Tally ByCountDescending(const Tally& tally);
  /// The tally entry with the greatest count (lowest id among equals; -999 skipped), or -1.
  static int BestTrackID(const Tally& tally);
  const sim::Particle* BestParticle(const Tally& tally, bool quiet) const;
  /// Indices into fDeposits of the deposits HitToFLSHit returns for this tally, in its order.
  void MatchedDeposits(const art::Ptr<rb::CellHit>& hit, const Tally& tally, Matched& out) const;
  /// Per-track shares of the given deposits (as HitsToTrackIDE), largest energy first.
  static void SharesOf(const DepositRef* begin, const DepositRef* end, std::vector<TrackIDE>& shares);
  /// The cell's truth, or null when it has neither deposits nor signals.
  const CellTruth* FindCell(unsigned int plane, unsigned int cell) const;
  /// IsNoise and, for a hit that is not noise, HitToTrackIDE, from one tally.
  void HitTruth(const art::Ptr<rb::CellHit>& hit, bool& noise, std::vector<TrackIDE>& shares) const;
  /// The truth-list index of |id|, or -1 when it has none (and for -999).
  int TruthIndex(int id) const;
  std::vector<NeutrinoEffPur> MatchInteractions(const art::PtrVector<rb::CellHit>& sliceHits,
                                                const art::PtrVector<rb::CellHit>& allHits, bool sortPur,
                                                bool neutrinosOnly) const;
  void Clear();

  using DepositIndex = std::vector<std::uint32_t>;

  bool fHaveTruthInfo = false;
  onyxdaq::cnv::DetId fDetID = onyxdaq::cnv::kUNKNOWN_DET;
  std::vector<sim::FLSHit> fDeposits;  ///< the event's deposits, in collection order
  std::vector<float> fDepositEdep;     ///< GetEdep() of each deposit, computed once
  std::unordered_map<geo::OfflineChan, CellTruth> fCells;  ///< deposits and photon signals per cell
  std::unordered_map<int, DepositIndex> fTrackIDToFLSHit;  ///< per track id as stored, largest energy first
  sim::ParticleNavigator fParticleNav;
  std::set<int> fTrackIDs;
  std::unordered_map<int, const sim::Particle*> fParticleByID;  ///< the navigator's particles, hashed
  std::vector<art::Ptr<simb::MCTruth>> fMCTruthList;
  std::unordered_map<int, int> fTrackIDToMCTruthIndex;

  std::string fGeantModuleLabel;
  std::string fPhotonModuleLabel;
  bool fDoHitsCheck = true;
  double fMinContribFrac = 0.1;
  int fMinPhysicsHits = 4;
  double fMinPhysicsFrac = 0.5;
};

}  // namespace cheat

DECLARE_ART_SERVICE(cheat::BackTracker, LEGACY)
