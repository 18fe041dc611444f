// Geometry questions of two-view tracks: which cells of a view a straight line crosses and how
// long its path through each is, how likely a crossed cell is to record no hit, and which plane a
// trajectory point belongs to. Settings are fixed per detector when the helper is built, so build
// it after the run's geometry is loaded (the merger builds one per event).
#pragma once

#include <array>
#include <vector>

#include "GeometryObjects/GeometryBase.h"
#include "OnyxDAQConventions/OfflineChan.h"
#include "TVector3.h"

namespace chaninfo {
class BadChanList;
}

namespace trk {

/// A polynomial p0 + p1 w + ... + p5 w^2 evaluated by Horner's rule: the miss model runs per
/// crossed cell, so it must not allocate or parse.
struct CellEffPolynomial {
  std::array<double, 6> p{};
  double operator()(double w) const
  {
    double r = 0;
    for (auto it = p.rbegin(); it != p.rend(); ++it) r = r * w + *it;
    return r;
  }
};

class KalmanGeoHelper {
public:
  /// Geometry and bad-channel services of the job; the bad-channel service must be configured
  /// even when `badChan` is false.
  KalmanGeoHelper();
  explicit KalmanGeoHelper(bool badChan);
  /// Framework-free form: `badc` may be null only when `badChan` is false.
  KalmanGeoHelper(const geo::GeometryBase& geom, const chaninfo::BadChanList* badc, bool badChan);
  virtual ~KalmanGeoHelper() = default;

  /// Squared chord of the infinite line through (z0, v0) along (dz, dv) across the rectangle of
  /// centre (z, v) and half-sizes (halfz, halfv); the chord's midpoint (or, on a miss, the nearest
  /// corner) goes to bestPos[0] (z) and bestPos[1] (v), which must hold two elements.
  double BestTrackPoint(double z, double v, double halfz, double halfv, std::vector<double>& bestPos, double z0,
                        double v0, double dz, double dv) const;

  /// Cells of `view` crossed by the segment (zi, vi)-(zf, vf), without bad and low-efficiency
  /// channels when fBadChannels is set; returns as soon as the count exceeds maxCells.
  int CountMissedCellsOnLine(geo::View_t view, double vi, double zi, double vf, double zf, int maxCells) const;
  /// Appends every crossed cell, whatever its state, and the line's chord through it; returns the
  /// number appended. The lists are never cleared, so calls accumulate.
  int CountMissedCellsOnLine(geo::View_t view, double vi, double zi, double vf, double zf,
                             std::vector<geo::OfflineChan>& hitsonline, std::vector<double>& distance) const;

  /// Probability in [0, 1] that a cell crossed with path `dist` at `w` along it records no hit.
  double CalcMissFrac(double dist, double w, geo::View_t view) const;

  /// The plane of the point: the containing cell's plane if any, else searched in [minplane, maxplane].
  int MatchTrajectoryToPlane(TVector3 traj, int minplane, int maxplane) const;
  /// The plane of `view` nearest to the point; minplane and maxplane must be of `view`.
  int MatchTrajectoryToPlaneInView(TVector3 traj, geo::View_t view, int minplane, int maxplane) const;

  bool fBadChannels = true;
  const geo::GeometryBase* fgeom = nullptr;
  const chaninfo::BadChanList* fbadc = nullptr;
  bool rozi = false, nd = false, fd = false;
  int fnmaxplane = 0;
  double fclipperLength = 1.5;
  double fwlow = -700, fwhigh = 700;
  double flengthmax = 6;
  CellEffPolynomial effpar0, effpar1, effpar2, effpar3;

private:
  template <class OnCell>
  int WalkLine(geo::View_t view, double vi, double zi, double vf, double zf, OnCell&& onCell) const;
  void SetupHelper();
  double Efficiency(double w, double length) const;

  bool fHasModel = false;  ///< far or near detector: the w-dependent efficiency model applies
  double fllow = 0, flhigh = 0;
};

}  // namespace trk
