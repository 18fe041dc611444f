// The cosmic-ray tracker: a whole slice is one straight track. Each view gets one line after
// isolated hits and outliers are dropped; the two lines are joined over their common z range
// and the track is made to run downward. With one view only, a two-dimensional track of it.
#pragma once

#include <vector>

#include "TrackFit/TrackAlg.h"

namespace geo {
class GeometryBase;
}

namespace trk {

class CosmicTrackAlg : public TrackAlg {
public:
  /// Reads "DHitGood" (cm, no default).
  explicit CosmicTrackAlg(const fhicl::ParameterSet& pset);
  ~CosmicTrackAlg() override;

  /// No track or one; the geometry of the geometry service.
  std::vector<rb::Track> MakeTrack(const rb::Cluster* slice) override;
  /// The same on a given geometry.
  std::vector<rb::Track> MakeTrack(const rb::Cluster* slice, const geo::GeometryBase& geom) const;

  /// One view's line: drops isolated hits (nearest other hit beyond 2 DHitGood) and then, one at
  /// a time, the worst hit beyond DHitGood of the line; takes back dropped hits within DHitGood
  /// of the final line. Writes the weights (1 kept, 0 dropped), the chi2 and the segment's ends
  /// (start at the smaller z); returns the number of dropped hits. When every hit is isolated
  /// nothing is written.
  int FitView(const std::vector<double>& z, const std::vector<double>& v, std::vector<double>& w, double& chi2,
              double& startZ, double& startV, double& endZ, double& endV) const;

  /// True when a line fit of the hit times against the cell-centre z rises with z.
  bool IsTrackDownstreamFromTiming(const rb::Cluster* slice, const geo::GeometryBase& geom) const;

  double fDHitGood;
};

}  // namespace trk
