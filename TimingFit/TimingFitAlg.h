// The timing fit of one track: which way along the track the hit times run, and at what speed.
// Each hit gets its path position s along the trajectory (from Start) and its time t; for every
// inverse speed u of a fixed grid the score is the largest number of hits whose t - u s fall in
// one window of fixed width (a vote on the start time). The grid holds exactly +-1/c, so the
// best score is never below either light-speed hypothesis. docs/timing-fit.md.
#pragma once

#include <vector>

#include "RecoBase/Track.h"
#include "TimingFit/TimingFitResult.h"

namespace geo {
class GeometryBase;
}

namespace tf {

class TimingFitAlg {
public:
  /// Speed of light, cm/ns.
  static constexpr double kC = 29.9792458;

  /// The standard grid and window (docs/timing-fit.md).
  TimingFitAlg();
  /// Grid of inverse speeds k/(c stepsPerC) for |k| <= maxInvSpeedOverC x stepsPerC; window width
  /// in ns. Throws cet::exception "TimingFitAlg" for a non-positive width or step count.
  TimingFitAlg(double windowNS, unsigned int stepsPerC, unsigned int maxInvSpeedOverC);

  /// A record for every track: an invalid one (all scores 0) when the track has fewer than 3
  /// hits, hits on one plane only, or no length. Uses the geometry service for cell positions.
  TimingFitResult HoughFit(const rb::Track* track) const;

  /// The same on a given geometry (the service-free core).
  TimingFitResult HoughFit(const rb::Track& track, const geo::GeometryBase& geom) const;

  /// The fit of hits at path positions s (cm) with times t (ns); valid when there are at least
  /// 3 hits, nPlanes >= 2 and the positions span a non-zero length.
  TimingFitResult Fit(const std::vector<double>& s, const std::vector<double>& t, unsigned int nPlanes) const;

  /// Largest number of the values (sorted in place) inside one window of the configured width,
  /// and the spread (last - first) of the tightest such group.
  unsigned int WindowScore(std::vector<double>& residuals, double* spread = nullptr) const;

  const std::vector<double>& InvSpeedGrid() const { return fGrid; }
  double WindowNS() const { return fWindowNS; }

private:
  /// WindowScore of residuals already in ascending order.
  unsigned int SortedWindowScore(const std::vector<double>& residuals, double* spread) const;

  double fWindowNS;
  std::vector<double> fGrid;  ///< ascending, holds exactly -1/c, 0 and +1/c
  std::size_t fFwdIndex, fRevIndex;
  // Scratch reused across calls (a fit is a const operation on one thread).
  mutable std::vector<double> fResid, fS, fT;
  mutable std::vector<unsigned int> fOrder;  ///< hit of each sorted residual
};

/// Path positions (cm from Start, along the trajectory) of the track's hits, in the track's hit
/// order: each hit's (measured coordinate, z) cell centre is projected onto the nearest
/// trajectory segment as seen in its own view.
std::vector<double> PathPositions(const rb::Track& track, const geo::GeometryBase& geom);

}  // namespace tf
