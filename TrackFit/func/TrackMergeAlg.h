// The framework-free steps of the two-view track merger: the slice's mean transverse position in
// bands of z, and joining two tracks of one view into one. The merger module owns one per event
// (it needs the event's geometry helper) and calls it slice by slice.
#pragma once

#include <vector>

#include "GeometryObjects/GeometryBase.h"
#include "RecoBase/Track.h"
#include "RecoBaseHit/CellHit.h"
#include "TrackFit/KalmanGeoHelper.h"
#include "canvas/Persistency/Common/PtrVector.h"

namespace trk {

/// Mean measured coordinate of a slice's cells of one view in z bands of at least 100 cm.
struct PositionTable {
  std::vector<double> pos;                   ///< one value per band
  std::vector<std::vector<double>> zrange;   ///< {low z, high z} per band, same order
  /// The band value at z: the first band below the table, the last above it, else the first
  /// band that holds z.
  double Lookup(double z) const;
};

/// The table of the hits of `view` among `hits` (cell centres from `geom`); bands without a hit
/// and a view without hits take `sliceMean`, the slice's PE-weighted mean of that coordinate.
PositionTable BuildPositionTable(const geo::GeometryBase& geom, const art::PtrVector<rb::CellHit>& hits,
                                 geo::View_t view, double sliceMean);

class TrackMergeAlg {
public:
  TrackMergeAlg(const geo::GeometryBase& geom, const KalmanGeoHelper& helper) : fgeom(&geom), fKGeo(&helper) {}

  /// One track of the common view with the ID of `trka`, the hits of both (a hit both hold is
  /// listed once) and a trajectory from the far end of one, through the place where they meet,
  /// to the far end of the other. Both need the same 2-D view and at least two points; anything
  /// else throws a cet::exception of category "KalmanTrackMerge" quoting the broken condition.
  rb::Track JoinTracks(rb::Track trka, rb::Track trkb) const;

  /// Whether two tracks of one view may be pieces of one particle's track: their facing ends run
  /// on in z, their cells on the joint planes are close, the crossing of their end segments lies
  /// in a plausible box, and the cells a particle would have crossed in the gap could all have
  /// missed (the helper's miss model, at the position along the cells from the other view's
  /// table). A negligible miss chance is accepted only for touching tracks close to the z axis.
  bool CanJoinTracks(rb::Track trka, rb::Track trkb) const;

  /// How well the plane ranges of one x-view and one y-view track (either order) agree; smaller
  /// is better, -1 when they cannot be paired (not one of each view, a NaN point, ranges apart).
  /// A pair with no overlap plane holding hits on it and both neighbours scores infinity.
  double CalcMatchScore(rb::Track trka, rb::Track trkb) const;

  /// One 3-D track (view kXorY, the ID of `xTrack`) from an x-view and a y-view track: the hits
  /// of both, a trajectory whose points take the unmeasured coordinate from the other view (cut
  /// into sections where one view folds back in z) and a unit direction with z >= 0.
  rb::Track ViewMergeTracks(rb::Track xTrack, rb::Track yTrack) const;

  /// Spreads two end points of `track` lying in `plane` onto the plane's front and back faces,
  /// with the measured coordinate of the lowest and highest hit cell there.
  void ShiftInterpolationPoints(TVector3 endtraj, TVector3 nexttraj, unsigned int plane, rb::Track track,
                                TVector3& lowztraj, TVector3& highztraj) const;

  static bool sort_traj(const TVector3& a, const TVector3& b) { return a.Z() < b.Z(); }

  /// One slice: joins pieces within each view in passes (joined pieces become extra candidates,
  /// at most about kMaxCandidates per view, tested between passes), accepts x/y pairs greedily by
  /// score (0 to 5, smallest first, the later of equal ones) into `matchedtracks` and passes every
  /// input track of no accepted pair, rebuilt, to `unmatchedtracks` (x tracks, then y tracks).
  void MatchTracks(std::vector<rb::Track> xTracks, std::vector<rb::Track> yTracks,
                   std::vector<rb::Track>& matchedtracks, std::vector<rb::Track>& unmatchedtracks) const;

  static constexpr std::size_t kMaxCandidates = 100;

  PositionTable fXTable, fYTable;  ///< the current slice's tables

  static constexpr double kMinProb = 1e-5;     ///< below this the gap cannot have been missed
  static constexpr double kMinScatProb = 0.1;  ///< a miss chance this large is plausible

private:
  /// The planes of a track's lower and upper end in its own view; not valid for a NaN point or a
  /// view other than x or y.
  struct EndPlanes {
    int lo = 0, hi = 0;
    bool valid = false;
  };
  EndPlanes FindEndPlanes(const rb::Track& t) const;
  /// CalcMatchScore with both tracks' end planes already found.
  double MatchScore(const rb::Track& trka, const EndPlanes& ea, const rb::Track& trkb, const EndPlanes& eb) const;

  /// Mean z of the track's cells weighted by their PE (and hit weights).
  double MeanZByPE(const rb::Track& t) const;
  /// Centre (z, v) and half-sizes of a cell of the view.
  void CellBox(int plane, int cell, geo::View_t view, double& z, double& v, double& dz, double& dv) const;

  const geo::GeometryBase* fgeom;
  const KalmanGeoHelper* fKGeo;
};

}  // namespace trk
