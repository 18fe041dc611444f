// A Michel-electron candidate at one end of a two-view track: the delayed hits near that end, and
// the track they were found at. The computed operations dereference the parent and need hits.
#pragma once

#include "RecoBase/Cluster.h"
#include "RecoBase/Track.h"
#include "canvas/Persistency/Common/Ptr.h"

namespace me {

class MichelECluster : public rb::Cluster {
public:
  MichelECluster() = default;
  MichelECluster(const MichelECluster&) = default;
  MichelECluster& operator=(const MichelECluster&) = default;
  ~MichelECluster() override;

  void SetParentTrack(art::Ptr<rb::Track> t) { fParentTrack = t; }
  art::Ptr<rb::Track> ParentTrack() const { return fParentTrack; }

  /// Energy-weighted mean time of the cluster minus that of the parent track (ns).
  double DeltaT() const;
  /// True when the cluster's mean is strictly nearer the parent's stop than its start.
  bool AtTrackEnd() const;
  /// Distance (cm) from the cluster's mean to the parent's end AtTrackEnd() names.
  double DistanceToTrackEnd() const;

private:
  art::Ptr<rb::Track> fParentTrack;
};

}  // namespace me
