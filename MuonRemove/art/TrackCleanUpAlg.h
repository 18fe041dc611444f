// Track clean-up near the interaction vertex: planes of the muon track whose dE/dx is above the
// minimum-ionising range give their hits farthest from the track (wholly or in part) to the
// hadronic side; planes below it take nearby slice hits into the muon until the expected MIP
// energy is reached. Results: the weighted hit list, the extra (non-muon) energy on the track in
// total and per plane, and the vertex region per view.
//
// One object serves one track at a time; every call rebuilds the per-plane tables of the track it
// is given. Override arguments (null: keep the configured value) replace the configured value for
// this and every later call.
#pragma once

#include <cstddef>
#include <map>
#include <utility>
#include <vector>

#include "Geometry/Geometry.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Track.h"
#include "RecoBase/WeightedHit.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "fhiclcpp/ParameterSet.h"

namespace murem {

class TrackCleanUpAlg {
public:
  /// Reads "MipRangeLow", "MipRangeHigh", "MipValue", "VertexRegionDeDxCutOff" (GeV/cm, required).
  explicit TrackCleanUpAlg(const fhicl::ParameterSet& pset);
  void reconfigure(const fhicl::ParameterSet& pset);

  /// The track's hits with their muon weights, then the slice hits given to the muon.
  std::vector<rb::WeightedHit> CleanUpTrack(const rb::Track& muonTrack, const rb::Cluster& slice,
                                            double* mipRangeHigh = nullptr, double* mipRangeLow = nullptr,
                                            double* mipValue = nullptr, double* vertexRegionDeDxCutOff = nullptr);
  /// Runs CleanUpTrack; the extra energy (GeV) taken from the muon minus the energy given to it.
  float ExtraEOnTrack(const rb::Track& muonTrack, const rb::Cluster& slice, double* mipRangeHigh = nullptr,
                      double* mipRangeLow = nullptr, double* mipValue = nullptr,
                      double* vertexRegionDeDxCutOff = nullptr);
  /// Runs CleanUpTrack; the extra energy per plane (only planes whose extra energy changed).
  std::map<int, float> ExtraEOnTrackPlanes(const rb::Track& muonTrack, const rb::Cluster& slice,
                                           double* mipRangeHigh = nullptr, double* mipRangeLow = nullptr,
                                           double* mipValue = nullptr, double* vertexRegionDeDxCutOff = nullptr);
  /// Runs CleanUpTrack; the hits whose weight the clean-up decided.
  std::vector<rb::WeightedHit> CleanUpWeightedHits(const rb::Track& muonTrack, const rb::Cluster& slice,
                                                   double* mipRangeHigh = nullptr, double* mipRangeLow = nullptr,
                                                   double* mipValue = nullptr,
                                                   double* vertexRegionDeDxCutOff = nullptr);
  /// The last vertex-region plane of view kX in vertexPlanes[0], of kY in vertexPlanes[1] (-1: none).
  void LastVertexPlanes(const rb::Track& muonTrack, int vertexPlanes[2], double* vertexRegionDeDxCutOff = nullptr);
  /// Fills the per-plane tables and writes the vertex region per view.
  void ComputeVertexRegion(const rb::Track& muonTrack, int vertexRegion[2], double* vertexRegionDeDxCutOff = nullptr);
  /// Fills the per-plane tables; the dE/dx (GeV/cm) of each plane of the track.
  std::map<unsigned int, double> DeDxInPlane(const rb::Track& muonTrack);

private:
  /// 0 below the MIP range, 1 inside it, 2 above it, -1 for a value that is not a number.
  int IsMIP(double dedx) const;
  std::vector<rb::WeightedHit>& ResetHitWeight(std::vector<rb::WeightedHit>& hits, const art::Ptr<rb::CellHit>& hit,
                                               const float& weight) const;
  double PlaneValue(const std::vector<double>& table, const std::vector<char>& has, int plane) const;

  float fExtraEOnTrack = 0;
  float fMipRangeLow = 0;
  float fMipRangeHigh = 0;
  float fMipValue = 0;
  float fVertexRegionDeDxCutOff = 0;
  art::ServiceHandle<geo::Geometry> fgeom;
  /// Fills the per-plane tables of the track (DeDxInPlane without the map it returns).
  void FillPlaneTables(const rb::Track& muonTrack);
  /// The energy of the last calibrated hit of the given cell among plane p's track hits, 0 if none.
  double CellEnergy(int plane, unsigned int cell) const;
  /// Orders a plane's hits by their distance from the track (each cell centre looked up once).
  void SortByDistFromTrack(std::vector<art::Ptr<rb::CellHit>>& hits, const rb::Track& track, int plane);

  std::vector<int> fPlanes;
  std::vector<int> fPlanesX;
  std::vector<int> fPlanesY;
  /// Per-plane tables indexed by plane number; `fHas*` says whether the plane has an entry (a
  /// missing entry reads 0, as a missing map entry did).
  std::vector<double> fPlaneEnergy, fPlaneTrkLength, fAvgDeDx, fPlaneDeDx;
  std::vector<char> fHasEnergy, fHasLength, fHasAvg, fHasDeDx;
  /// The track's hits sorted by plane and cell, their energies where calibrated, and each
  /// plane's range [fPlaneBegin[p], fPlaneBegin[p + 1]) in them.
  std::vector<art::Ptr<rb::CellHit>> fSortedHits;
  std::vector<double> fSortedGeV;
  std::vector<char> fSortedCalibrated;
  std::vector<unsigned int> fPlaneBegin;
  std::vector<rb::WeightedHit> fCleanUpWeightedHits;
  /// Positions in the current weighted hit list per plane: equal hits share a plane, so a weight
  /// reset looks only there (the list of a long track is not scanned per hit). Plane p's
  /// positions are fListIndex[fListBegin[p] .. fListBegin[p + 1]).
  std::vector<std::size_t> fListIndex;
  std::vector<unsigned int> fListBegin;
  /// Scratch of the per-plane work, kept between calls.
  std::vector<art::Ptr<rb::CellHit>> fScratch, fCandidates, fSliceHits;
  std::vector<unsigned int> fSliceBegin;
  std::vector<TVector3> fCenters;
  std::vector<float> fDist;
  /// The track's (x, y) at each plane's last interpolated z: a plane's hits ask for the same z
  /// (its cells share it), found once per plane instead of once per hit.
  std::vector<double> fPlaneZ, fPlaneX, fPlaneY;
  std::vector<char> fHasXY;
  /// The extra energy per plane and whether the plane has an entry, made into the map only when
  /// asked for.
  std::vector<float> fExtraPlane;
  std::vector<char> fHasExtra;
  /// InterpolateXY at z in plane p, kept per plane.
  void TrackXY(const rb::Track& track, int plane, double z, double& x, double& y);
  /// track.RecoHit(hit), with the track's position at the hit's cell taken from TrackXY.
  rb::RecoHit TrackRecoHit(const rb::Track& track, const art::Ptr<rb::CellHit>& hit);
  /// Adds e to plane p's extra energy.
  void AddExtra(int plane, float e);
  struct HitKey {
    unsigned short plane, cell;
    unsigned int index;  ///< in the track's AllCells
  };
  std::vector<HitKey> fKeys;
};

}  // namespace murem
