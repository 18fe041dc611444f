// Multi-point Hough transform of one view (docs/hough-transform.md): every pair of the view's
// hits closer than sqrt(fRsqr) votes for the line through it in a rho-theta map about the hits'
// centroid; the map is smoothed, the highest peak above the threshold is accepted, the hits near
// its line are removed, and the remaining hits vote again, fLoops times.
#pragma once

#include <memory>
#include <vector>

#include "OnyxDAQConventions/GeoView.h"
#include "RecoBase/HitList.h"
#include "RecoBase/HoughResult.h"

class TH2F;

namespace hough {

class MultiHough2P {
public:
  MultiHough2P(geo::View_t v, double rhoSz, double thetaSz, int xwin, int ywin, double rsqr, double pco, int loops,
               double rmDst);
  ~MultiHough2P();
  MultiHough2P(const MultiHough2P&) = delete;
  MultiHough2P& operator=(const MultiHough2P&) = delete;

  /// Transforms the hits of fView in h (the other view's hits are ignored); the lines go to fH,
  /// in descending height.
  void MultiMap(rb::HitList h);

  /// The first (all-hit) smoothed vote map, owned by the transform and not attached to any
  /// directory; null before MultiMap or when the view had no hits.
  TH2F* MapToTH2F() const;

  geo::View_t fView;
  double fRhoSz;    ///< rho bin size (cm)
  double fThetaSz;  ///< theta bin size (rad)
  int fXwinSz;      ///< smoothing half-window along rho (bins)
  int fYwinSz;      ///< smoothing half-window along theta (bins)
  double fRsqr;     ///< squared largest pair distance that votes (cm^2)
  double fPco;      ///< threshold = mean + fPco x RMS over the first map's bins
  int fLoops;       ///< passes (at most this many peaks)
  double fRmDst;    ///< hits within this distance of an accepted line leave (cm)
  rb::HoughResult fH;

private:
  struct Point {
    double z, v, w;
  };
  /// Votes of the points into fVotes, then smoothed into fSmooth.
  void Vote(const std::vector<Point>& pts);
  double RhoOf(int ir) const { return -fRhoMax + (ir + 0.5) * fRhoSz; }
  double ThetaOf(int it) const { return (it + 0.5) * fThetaSz; }

  int fNrho = 0, fNtheta = 0;
  double fRhoMax = 0;
  std::vector<double> fVotes, fSmooth, fFirstMap;  ///< [it * fNrho + ir]
  mutable std::unique_ptr<TH2F> fMapHist;
};

}  // namespace hough
