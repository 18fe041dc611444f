// The result of a Hough transform of one view of a slice: the time window, the transform's origin
// and the peaks, candidate lines rho = (z - fZ0) cos(theta) + (v - fXY0) sin(theta).
#pragma once

#include <vector>

#include "OnyxDAQConventions/GeoView.h"

namespace rb {

class HoughPeak {
public:
  HoughPeak() = default;
  HoughPeak(double r, double q, double h, double thr, double sr, double st)
    : fRho(r), fTheta(q), fH(h), fThr(thr), fSR(sr), fST(st)
  {
  }

  double fRho = 0;    ///< rho of the line (cm)
  double fTheta = 0;  ///< theta of the line (radians)
  double fH = 0;      ///< height of the peak
  double fThr = 0;    ///< threshold the peak passed
  double fSR = 0;     ///< further value recorded with rho
  double fST = 0;     ///< further value recorded with theta
};

class HoughResult {
public:
  HoughResult() = default;
  HoughResult(geo::View_t v, double tlo, double thi, double xy0, double z0)
    : fView(v), fTNSlo(tlo), fTNShi(thi), fXY0(xy0), fZ0(z0)
  {
  }
  HoughResult(const HoughResult&) = default;
  HoughResult(HoughResult&&) = default;
  HoughResult& operator=(const HoughResult&) = default;
  HoughResult& operator=(HoughResult&&) = default;

  /// Peak i as v = m z + b in detector coordinates; requires i < fPeak.size().
  void SlopeIcept(unsigned int i, double* m, double* b) const;
  /// Sorts the peaks by decreasing height (equal heights in no particular order).
  void SortPeaks();

  geo::View_t fView = geo::kXorY;
  double fTNSlo = 0;  ///< start of the hits' time window (ns)
  double fTNShi = 0;  ///< end of the window (ns)
  double fXY0 = 0;    ///< transverse coordinate of the origin (cm)
  double fZ0 = 0;     ///< z of the origin (cm)
  std::vector<rb::HoughPeak> fPeak;
};

}  // namespace rb
