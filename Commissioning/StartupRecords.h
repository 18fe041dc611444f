// Commissioning records: the cluster record of the low-energy study (written whole as a split
// object branch of its tree) and the per-candidate track record the commissioning filter reads.
#pragma once

#include <vector>

namespace comi {

/// One low-energy cluster: its event and window, per-view sizes and extents, position, charge,
/// time, and the distances and times to the closest earlier muons of the same and of a reference
/// event. Distances and times start at 0; `isstop` and `isstona` (never written by the study) at -1.
class LeanaNt {
public:
  LeanaNt() = default;
  int run = 0, subrun = 0, evt = 0;
  int iwin = 0;
  int nx = 0, ny = 0;
  int dcellx = 0, dcelly = 0;
  int dplanex = 0, dplaney = 0;
  float compx = 0, compy = 0;
  float x = 0, y = 0, z = 0;
  float qx = 0, qy = 0;
  float t = 0;
  float dperp = 0, tperp = 0;
  int isstop = -1;
  float dstop = 0, tstop = 0;
  float dperpna = 0, tperpna = 0;
  int isstona = -1;
  float dstopna = 0, tstopna = 0;
};

/// One commissioning track candidate: trigger source (0, 1, 2), mean time, hits and first and last
/// plane per view, and its first and last point (cm).
class CanaNt {
public:
  CanaNt() = default;
  int trgsrc = 0;
  float tave = 0;
  int nhitx = 0, nhity = 0;
  int plane1x = 0, plane2x = 0, plane1y = 0, plane2y = 0;
  float x1 = 0, y1 = 0, z1 = 0;
  float x2 = 0, y2 = 0, z2 = 0;
};

}  // namespace comi
