// The muon-neutrino energy estimator: chooses the muon track of a slice (highest identification
// score or longest three-dimensional track), turns its range into a muon energy, calibrates the
// hadronic energy of the slice, splits near-detector tracks between the active region and the
// steel muon catcher, and combines them into the slice's energy record. Made anew every run (it
// reads the run's geometry once, in its constructor); owns its regression reader.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "NumuEnergy/NumuE.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Energy.h"
#include "RecoBase/Track.h"
#include "TVector3.h"
#include "art/Framework/Core/FindManyP.h"
#include "art/Framework/Principal/Event.h"
#include "canvas/Persistency/Common/Ptr.h"
#include "canvas/Persistency/Common/PtrVector.h"
#include "fhiclcpp/ParameterSet.h"

namespace TMVA {
class Reader;
}
namespace cosrej {
class CosRejObj;
}
namespace murem {
class TrackCleanUpAlg;
}

namespace numue {

/// How a muon energy was computed.
enum MuonType { kFDMuon = 0, kNDActiveMuon = 1, kNDCatcherMuon = 2, kNDActCatMuon = 3, kNDPiddleMuon = 4 };

class NumuEAlg {
public:
  /// Reads "PIDModuleLabel", "PIDMethod", "TMVApath"; takes the detector from the geometry
  /// service and books "UC_Eres_BDTG.weights.xml" under the expanded "TMVApath" (which ends with
  /// "/"). A weight file that cannot be booked throws cet::exception "NumuEAlg" naming it.
  explicit NumuEAlg(const fhicl::ParameterSet& pset);
  virtual ~NumuEAlg();
  NumuEAlg(const NumuEAlg&) = delete;
  NumuEAlg& operator=(const NumuEAlg&) = delete;

  /// Muon energy (GeV) from a track length (cm): continuous piecewise linear, 0 for L <= 0.
  double MuonEFromTrackLength(double trackLength) const;
  /// Its inverse (cm); 0 for energies up to the value at zero length.
  double ActiveTrackLengthFromMuonE(double muonE) const;
  /// Near-detector muon energy from the region lengths (cm) and region track energies (GeV);
  /// `muonType` (may be null) gets the category.
  double NDMuonEFromTrackLength(double actLength, double catLength, double trkCalAct, double trkCalTran,
                                double trkCalCat, MuonType* muonType) const;
  double NDMuonEFromTrackLength(const art::Ptr<rb::Track>& track, MuonType* muonType) const;
  double NDMuonEInActiveOnly(double actLength) const;
  double NDMuonEInCatcherOnly(double catLength) const;
  double NDMuonEInActiveAndCatcher(double actLength, double catLength) const;
  double NDMuonEInActiveAndPiddle(double actLength) const;
  int NDTransitionPlane() const { return fTranPlane; }
  double NDTransitionZPos() const { return fTranZPos; }

  // ---- slice estimates ----
  NumuE FDEnergy(std::vector<art::Ptr<rb::Track>> sliceTracks, art::PtrVector<rb::CellHit> sliceHits,
                 art::Ptr<rb::Cluster> slice, const art::Event& evt, murem::TrackCleanUpAlg* trkCleanUpAlg);
  NumuE NDEnergy(std::vector<art::Ptr<rb::Track>> sliceTracks, art::PtrVector<rb::CellHit> sliceHits,
                 art::Ptr<rb::Cluster> slice, const art::Event& evt, murem::TrackCleanUpAlg* trkCleanUpAlg);
  /// Quasi-elastic formula energy from the chosen track's muon energy and angle to the beam; 0
  /// without a chosen track (error untouched), -1 (and error -1) when the muon energy is below
  /// the muon mass.
  rb::Energy QEFormulaEnergy(std::vector<art::Ptr<rb::Track>> sliceTracks, art::PtrVector<rb::CellHit> sliceHits,
                             double& error, const art::Event& evt);
  /// One energy per track, in order: the range energy of a three-dimensional track, -1 otherwise.
  std::vector<rb::Energy> MuonEnergies(std::vector<art::Ptr<rb::Track>> sliceTracks) const;
  /// The uncontained-energy regression on the slice's first cosmic-rejection record (required).
  double GetUCE(art::FindManyP<cosrej::CosRejObj> cosRej, size_t sliceIdx, float totalgev, int nhitslice);
  /// The seven regression inputs of GetUCE from a cosmic-rejection record, the slice energy
  /// (GeV) and the slice's hit count; shared with the regression's training tree writer.
  static void FillUCEInputs(const cosrej::CosRejObj& rec, float totalgev, int nhitslice, float* vars);
  /// The regression inputs' names in binding order.
  static const char* const kUCEInputNames[7];
  /// The scattering energy network on the slice's first cosmic-rejection record (required).
  double GetFSE(art::FindManyP<cosrej::CosRejObj> cosRej, size_t sliceIdx);

private:
  friend class NumuEAlgTestAccess;

  int LongestTrack(const std::vector<art::Ptr<rb::Track>>& sliceTracks, double& longestTrackLength) const;
  int HighestPIDTrack(const std::vector<art::Ptr<rb::Track>>& sliceTracks, double& bestTrackLength,
                      const art::Event& evt) const;
  int ChooseTrack(const std::vector<art::Ptr<rb::Track>>& sliceTracks, double& length, const art::Event& evt) const;
  /// The slice hits that are none of the track hits, in slice order, weight 1.
  rb::Cluster MakeVertexCluster(const art::PtrVector<rb::CellHit>& sliceHits,
                                const art::PtrVector<rb::CellHit>& trackHits) const;
  void NDTrackLength(const art::Ptr<rb::Track>& track, double* actLength, double* catLength, double* tranX,
                     double* tranY) const;
  void NDTrackEnergySplitting(const art::Ptr<rb::Track>& track, double* trkCalAct, double* trkCalTran,
                              double* trkCalCat) const;
  double HadEQE(double calE) const;
  double HadENonQE(double calE) const;
  double NDHadEQE(double calE) const;
  double NDHadENonQE(double calE) const;

  std::string fPIDModuleLabel;
  bool fPIDMethod = false;
  std::string fTMVApath;
  TMVA::Reader* fReaderE = nullptr;
  float Evars[8] = {};
  double FDMstitch1, FDMstitch2, FDMstitch3;
  double FDMoffset;
  double FDMslope1, FDMslope2, FDMslope3, FDMslope4;
  bool fFD = false;
  bool fND = false;
  double fMaxTrkLen = -1;
  TVector3 fTarnDir;
  int fTranPlane = -1;
  double fTranZPos = -1;
};

}  // namespace numue
