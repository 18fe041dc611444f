// The track-finding interface of the shared track library: an algorithm built from a nested
// parameter set that turns one slice into the three-dimensional tracks it finds (docs/track-finding.md).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "RecoBase/Cluster.h"
#include "RecoBase/Track.h"

namespace fhicl {
class ParameterSet;
}

namespace trk {

class TrackAlg {
public:
  /// Reads nothing of the set.
  explicit TrackAlg(const fhicl::ParameterSet& pset);
  virtual ~TrackAlg();
  /// The tracks of one slice (possibly none).
  virtual std::vector<rb::Track> MakeTrack(const rb::Cluster* slice) = 0;
};

/// The algorithm of that class name ("WindowTrackingAlg" or "CosmicTrackAlg") built from pset;
/// any other name throws cet::exception "TrackAlg" naming it and the choices.
std::unique_ptr<TrackAlg> MakeTrackAlg(const std::string& name, const fhicl::ParameterSet& pset);

}  // namespace trk
