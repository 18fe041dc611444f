// The sandbox's functions of a slice or a track: containment distances of a track, the truth
// energy that leaves the instrumented detector, and the per-slice edge distances and
// outside-hit counts. The services (geometry, live geometry, back-tracker) are read on each call;
// results go only into the reference arguments. The boxes are the far detector's fixed ones for
// every detector.
#pragma once

#include <memory>
#include <vector>

#include "TVector3.h"

#include "RecoBase/Cluster.h"
#include "RecoBase/Track.h"
#include "canvas/Persistency/Common/Ptr.h"

namespace trk {
class KalmanGeoHelper;
}

namespace numusand {

/// Whether a particle's initial energy counts as missing: e, mu, pi of either sign, protons (not
/// antiprotons) and photons of at least 1 MeV that start outside |x|, |y| <= 762 cm and the
/// instrumented z range, or do not end strictly inside it.
bool CountsAsMissing(int pdg, double e, const TVector3& start, const TVector3& end, double front, double back);

/// The outside region a hit position counts in, the first that holds: 0 top (y > 660), 1 bottom
/// (y < -700), 2 x > 700, 3 x < -700, 4 before `zlo`, 5 beyond `zhi`; -1 inside.
int OutsideRegion(double x, double y, double z, double zlo, double zhi);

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

  // Track-shape functions, for analysis code. Their box is the far detector's, x and y within
  // +-762 cm and z from 0 to 5960 cm, for every detector.

  /// Cosine of the angle to the beam of a unit direction.
  float getAngle(TVector3 trackdir) const;
  /// |E1 - E2| of the calibrated energies (GeV) of the two clusters, both calibrated at the cell
  /// positions of clus1's first hits.
  float getERemain(const rb::Cluster& clus1, const rb::Cluster& clus2) const;
  /// Distance (cm) and cells from the stop forwards and from the start backwards to the box face;
  /// -111 for an end outside the box.
  void getCosmicVars(const art::Ptr<rb::Track>& track, double& fwddist, double& bakdist, int& fwdcell,
                     int& bakcell) const;
  /// Path length against hit time: the fitted slope and its chi2, and the chi2 against a falling
  /// minus against a rising line of slope 30 cm/ns; -5 for all three below two timed hits.
  void getFits(const art::Ptr<rb::Track>& track, double& slope, double& chisq, double& chisqdiff) const;
  /// Slope of the weighted line fit of l against t (perpendicular distances when linflag).
  float fitslope(const std::vector<double>& l, const std::vector<double>& t, const std::vector<double>& q,
                 double& chisq, double& inter, bool linflag) const;
  /// Sum of squared distances of (t, l) from the line of slope c (flag 0) or -c (flag 1) through
  /// their means.
  float fitchisq(const std::vector<double>& t, const std::vector<double>& l, int flag, double c) const;
  /// Sum of the bend angles (degrees) between successive trajectory segments.
  float getScatt(const art::Ptr<rb::Track>& track) const;
  /// Calibrated energy (GeV) of the track's hits within 50 cm of its start and of its stop, in
  /// the hit's view.
  void getActivity(const art::Ptr<rb::Track>& track, double& startact, double& endact) const;

private:
  std::unique_ptr<trk::KalmanGeoHelper> fKGeo;
};

}  // namespace numusand
