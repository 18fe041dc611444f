// The sandbox's functions of a slice or a track: containment distances of a track, the truth
// energy that leaves the instrumented detector, and the per-slice edge distances and
// outside-hit counts. The services (geometry, live geometry, back-tracker) are read on each call;
// results go only into the reference arguments. The boxes are the far detector's fixed ones for
// every detector.
#pragma once

#include <memory>

#include "RecoBase/Cluster.h"
#include "RecoBase/Track.h"
#include "canvas/Persistency/Common/Ptr.h"

namespace trk {
class KalmanGeoHelper;
}

namespace numusand {

class NumuSandFxs {
public:
  NumuSandFxs();
  virtual ~NumuSandFxs();

  /// vtxcontdist: the start's distance to the nearest face of the detector box shrunk by 15 cm
  /// in x and y (0 when the start is not strictly inside or the stop lies outside);
  /// mucontdist: the summed chords of the cells from the stop to the detector edge along the last
  /// trajectory segment (0 when the stop is outside or the track has one point).
  void getContainment(const art::Ptr<rb::Track>& track, float& vtxcontdist, float& mucontdist) const;
  /// missE1: the initial energy (GeV) of the slice's e, mu, p, pi and photons of at least 1 MeV
  /// that start or end outside the instrumented detector. False, outputs untouched, without
  /// truth or without particles. missE2 is never written.
  bool getMissingE(const art::Ptr<rb::Cluster>& slice, float& missE1, float& missE2) const;
  /// Outside-hit counts (bbc: the largest) and the second and third smallest edge and top
  /// distances of all hits, the two smallest of the hits above 100 PE; 9999 when missing.
  bool getNewContain(const art::Ptr<rb::Cluster>& slice, int& bbc, float& dfe2, float& dfe3, float& dfeY2,
                     float& dfeY3, float& dfeth1, float& dfeth2, float& dfeYth1, float& dfeYth2) const;

private:
  std::unique_ptr<trk::KalmanGeoHelper> fKGeo;
};

}  // namespace numusand
