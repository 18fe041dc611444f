// The sliding-window tracker: each view is fitted with a window of planes that slides along the
// slice, dropping hits that stray from the local line; the view tracks are zipped into one
// three-dimensional track. The search runs upward and downward in plane order, keeps the pass
// with the smaller chi2 per hit, repeats on the left-over hits, and finally merges tracks that
// continue one another. Slices too short for the window get a short-track treatment, and every
// kept track is extended to the edges of its end cells (docs/track-finding.md).
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "TVector3.h"
#include "TrackFit/TrackAlg.h"
#include "canvas/Persistency/Common/Ptr.h"

namespace geo {
class GeometryBase;
}

namespace trk {

/// Plane orders of the two passes: ascending (forward) and descending (reverse).
bool lt(unsigned short a, unsigned short b);
bool gt(unsigned short a, unsigned short b);
/// Points by z, ascending and descending.
bool ltvec(const std::pair<geo::View_t, TVector3>& a, const std::pair<geo::View_t, TVector3>& b);
bool gtvec(const std::pair<geo::View_t, TVector3>& a, const std::pair<geo::View_t, TVector3>& b);
/// Hits by cell number.
bool sortCellPtr(const art::Ptr<rb::CellHit>& a, const art::Ptr<rb::CellHit>& b);

class WindowTrackingAlg : public TrackAlg {
public:
  using PlaneOrder = bool (*)(unsigned short, unsigned short);
  using HitList = std::vector<art::Ptr<rb::CellHit>>;
  using PlaneMap = std::map<unsigned short, HitList, PlaneOrder>;
  /// Plane -> (sum of ADC x measured coordinate, sum of ADC).
  using CoGMap = std::map<unsigned short, std::pair<float, float>, PlaneOrder>;
  using TrajPoints = std::vector<std::pair<geo::View_t, TVector3>>;

  /// Keys (no defaults): "DHitGood", "MinViewPlanes", "WindowSize", "MinHitsToTryAgain",
  /// "MinHitFraction", "NTrajectoryForDir" (at least 2), "MaxPlaneSeparation".
  explicit WindowTrackingAlg(const fhicl::ParameterSet& pset);
  ~WindowTrackingAlg() override;

  /// The tracks of the slice on the geometry of the geometry service.
  std::vector<rb::Track> MakeTrack(const rb::Cluster* slice) override;
  /// The same on a given geometry.
  std::vector<rb::Track> MakeTrack(const rb::Cluster* slice, const geo::GeometryBase& geom);

  // ---- the steps, public for their tests ----
  rb::Track Make3DTrack(const HitList& hits, HitList& removedHits, double& chiSqr, PlaneOrder order);
  /// Replaces tracks that continue one another (same way in z, one's start within 2 DHitGood of
  /// the other's stop and DHitGood in z) by their merged tracks, appended after the others.
  void MergeContinuations(std::vector<rb::Track>& tracks) const;

  rb::Track FitView(PlaneMap& hits, const CoGMap& planeCoG, HitList& removedHits, geo::View_t view, double& chiSqr);
  unsigned int FitWindow(const HitList& prevWindow, HitList& currWindow, HitList& removedHits,
                         const CoGMap& planeCoG, geo::View_t view);
  rb::Track MakeViewTrack(const HitList& trkHits, geo::View_t view, double& chiSqr, bool dir, HitList& removedHits);
  bool ValidTrack(const PlaneMap& planeToHit) const;
  void LookForBremsstrahlungHits(rb::Track& track, HitList& removedHits) const;

  rb::Track ShortTrack(const PlaneMap& xViewHits, const PlaneMap& yViewHits, const CoGMap& planeCoG, double& chiSqr);
  void ShortTrackRemoveExtraPlane(PlaneMap& hits, CoGMap& planeCoG, unsigned short& removedPlane) const;
  rb::Track ShortViewTrack(const PlaneMap& hits, const CoGMap& planeCoG, bool twoPlanes, int firstPlane,
                           int secondPlane, geo::View_t view) const;
  void ShortTrackExtraPlane(const PlaneMap& hits, const CoGMap& planeCoG, TrajPoints& trajPoints,
                            rb::Track& viewTrack, unsigned short removedPlane, int refIndex) const;

  void SetTrackEndPoints(rb::Track& track) const;
  void FindEndPoint(geo::View_t view, double cx, double cy, double cz, TVector3 endPoint, TVector3 epDir, bool start,
                    rb::Track& track) const;

  void CheckTrackDirectionInY(rb::Track& track, TVector3& start, TVector3& end) const;
  void DetermineInitialDirection(rb::Track& track) const;

  /// Centre of gravity of a plane (first / second, in float).
  static float CoG(const CoGMap& planeCoG, unsigned short plane);

  double fCellHalfDepth = -1;
  double fDHitGood;
  unsigned int fWindowSize;
  unsigned int fMinViewPlanes;
  unsigned int fMinHitsTryAgain;
  double fMinHitFraction;
  unsigned int fNTrajectory;
  int fMaxPlaneSeparation;

private:
  /// Cell centre of a hit; its measured coordinate and z from a per-geometry cache (the fits
  /// ask for them many times per hit).
  TVector3 Center(const rb::CellHit& hit) const;
  double MeasuredV(const rb::CellHit& hit) const { return CachedVZ(hit).first; }
  double CellZ(const rb::CellHit& hit) const { return CachedVZ(hit).second; }
  const std::pair<double, double>& CachedVZ(const rb::CellHit& hit) const
  {
    const std::size_t plane = hit.Plane();
    if (plane + 1 < fPlaneOffset.size() && hit.Cell() < fPlaneOffset[plane + 1] - fPlaneOffset[plane]) {
      const std::pair<double, double>& vz = fCellVZ[fPlaneOffset[plane] + hit.Cell()];
      if (vz.second == vz.second) return vz;  // filled (not NaN)
    }
    return FillVZ(hit);
  }
  /// Fills the cache entry of the hit's cell; throws for a plane or cell the geometry lacks.
  const std::pair<double, double>& FillVZ(const rb::CellHit& hit) const;

  const geo::GeometryBase* fGeom = nullptr;  ///< the geometry of the current call
  // (measured coordinate, z) of every cell of fCacheGeom, filled on first use (z NaN until then).
  const geo::GeometryBase* fCacheGeom = nullptr;
  std::string fCacheGDML;
  std::vector<std::size_t> fPlaneOffset;
  mutable std::vector<std::pair<double, double>> fCellVZ;
  // Window arrays reused by every refit.
  std::vector<double> fZ, fV, fW, fSaved;
  std::vector<std::size_t> fBounds;
  HitList fKept;
  std::vector<int> fPlaneList;
};

}  // namespace trk
