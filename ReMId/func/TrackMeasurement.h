// The measurements the muon identification takes of one track: the remaining range at every
// trajectory point (near detector: the muon-catcher part as its equivalent active length), the
// length, one dE/dx sample per plane with the plane's distance from the track start, and the
// scattering at every interior trajectory point. Hits are indexed by plane once, so a track of
// N planes and M hits costs O(N + M) besides the point lookups.
#pragma once

#include <vector>

#include "GeometryObjects/GeometryBase.h"
#include "RecoBase/Track.h"
#include "TVector3.h"

namespace numue {
class NumuEAlg;
}

namespace remid {

struct PlaneSample {
  double dedx;        ///< GeV/cm
  double dist;        ///< distance of the plane from the track start, cm
  unsigned int plane;
};

struct ScatterSample {
  TVector3 pos;       ///< trajectory point k
  double cosScat;     ///< cosine of the angle between the segments before and after it
  double scatVar;     ///< angle squared over the segment length, rad^2/cm
  double range;       ///< remaining range at the point, cm
};

struct TrackMeasurement {
  std::vector<double> range;  ///< R[k] per trajectory point, cm
  double length = 0;          ///< R[0]
  int maxXPlane = -1, maxYPlane = -1;
  std::vector<PlaneSample> planes;      ///< increasing plane order
  std::vector<ScatterSample> scatters;  ///< k = 1 ... n-2
  std::vector<unsigned int> badPlanes;  ///< planes whose dE/dx was negative or not a number (dropped)
};

/// Measures `track` on `geom`. `nearDetAlg` gives the near-detector catcher conversion and
/// transition z; null on other detectors. A track without trajectory points gives an empty
/// measurement. A zero-length segment does not bend the track (cosine 1); a scatter over a zero
/// remaining-range step has scattering variable 0 without a bend and +infinity with one.
TrackMeasurement MeasureTrack(const rb::Track& track, const geo::GeometryBase& geom,
                              const numue::NumuEAlg* nearDetAlg);

/// Containment of the track's end (docs/muon-neutrino.md): the stop inside the detector box
/// shrunk by 25 cm (near detector, stop in the muon catcher: by 50 cm, the top at h/3 - 50), more
/// than 2 trajectory points, and more than 50 cm left to the box edge along the last segment.
/// Other detectors: never contained.
bool IsTrackContained(const rb::Track& track, const geo::GeometryBase& geom);

/// acos clamped to [-1, 1] (pi below, 0 above); NaN stays NaN without an invalid operation.
double ClampedAcos(double c);

}  // namespace remid
