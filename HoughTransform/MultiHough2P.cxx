#include "HoughTransform/MultiHough2P.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "TH2F.h"

namespace hough {

MultiHough2P::MultiHough2P(geo::View_t v, double rhoSz, double thetaSz, int xwin, int ywin, double rsqr, double pco,
                           int loops, double rmDst)
  : fView(v), fRhoSz(rhoSz), fThetaSz(thetaSz), fXwinSz(xwin), fYwinSz(ywin), fRsqr(rsqr), fPco(pco), fLoops(loops),
    fRmDst(rmDst)
{
  fH.fView = v;
}

MultiHough2P::~MultiHough2P() = default;

void MultiHough2P::MultiMap(rb::HitList h)
{
  fH = rb::HoughResult();
  fH.fView = fView;
  fFirstMap.clear();
  fMapHist.reset();
  std::vector<Point> pts;
  double sw = 0, sz = 0, sv = 0, tlo = std::numeric_limits<double>::max(), thi = std::numeric_limits<double>::lowest();
  for (const rb::Hit2D& hit : h) {
    if (hit.fView != fView) continue;
    pts.push_back({hit.fZ, hit.fXY, hit.fW});
    sz += hit.fZ;
    sv += hit.fXY;
    sw += 1;
    tlo = std::min(tlo, hit.fT);
    thi = std::max(thi, hit.fT);
  }
  if (pts.empty()) return;
  fH.fZ0 = sz / sw;
  fH.fXY0 = sv / sw;
  fH.fTNSlo = tlo;
  fH.fTNShi = thi;
  double r2 = 0;
  for (Point& p : pts) {
    p.z -= fH.fZ0;
    p.v -= fH.fXY0;
    r2 = std::max(r2, p.z * p.z + p.v * p.v);
  }
  // Every line through two hits passes within the farthest hit's distance of the centroid.
  fRhoMax = std::sqrt(r2) + fRhoSz;
  fNrho = std::max(1, static_cast<int>(std::ceil(2 * fRhoMax / fRhoSz)));
  fNtheta = std::max(1, static_cast<int>(std::ceil(M_PI / fThetaSz)));
  fVotes.assign(static_cast<std::size_t>(fNrho) * fNtheta, 0);
  fSmooth.assign(fVotes.size(), 0);

  double thr = 0;
  for (int loop = 0; loop < fLoops && pts.size() >= 2; ++loop) {
    Vote(pts);
    if (loop == 0) {
      fFirstMap = fSmooth;
      // Over every bin of the map: a line's few bins stand far above the spread of the rest.
      double s = 0, s2 = 0;
      for (double m : fSmooth) s += m, s2 += m * m;
      const double n = static_cast<double>(fSmooth.size());
      const double mean = s / n, rms = std::sqrt(std::max(0.0, s2 / n - mean * mean));
      // Kept positive: consumers divide by it.
      thr = std::max(mean + fPco * rms, 1e-9);
    }
    const auto top = std::max_element(fSmooth.begin(), fSmooth.end());
    const double height = *top;
    if (!(height > thr)) break;
    const int idx = static_cast<int>(top - fSmooth.begin());
    const int it0 = idx / fNrho, ir0 = idx % fNrho;
    // The peak's position and widths from the raw votes within the smoothing window.
    double sw2 = 0, sr = 0, st = 0, srr = 0, stt = 0;
    for (int it = std::max(0, it0 - fYwinSz); it <= std::min(fNtheta - 1, it0 + fYwinSz); ++it)
      for (int ir = std::max(0, ir0 - fXwinSz); ir <= std::min(fNrho - 1, ir0 + fXwinSz); ++ir) {
        const double m = fVotes[static_cast<std::size_t>(it) * fNrho + ir];
        const double r = RhoOf(ir), t = ThetaOf(it);
        sw2 += m;
        sr += m * r;
        st += m * t;
        srr += m * r * r;
        stt += m * t * t;
      }
    double rho = RhoOf(ir0), theta = ThetaOf(it0), wr = 0, wt = 0;
    if (sw2 > 0) {
      rho = sr / sw2;
      theta = st / sw2;
      wr = std::sqrt(std::max(0.0, srr / sw2 - rho * rho));
      wt = std::sqrt(std::max(0.0, stt / sw2 - theta * theta));
    }
    fH.fPeak.emplace_back(rho, theta, height, thr, wr, wt);
    const double c = std::cos(theta), s = std::sin(theta);
    const std::size_t before = pts.size();
    pts.erase(std::remove_if(pts.begin(), pts.end(),
                             [&](const Point& p) { return std::abs(p.z * c + p.v * s - rho) < fRmDst; }),
              pts.end());
    if (pts.size() == before) break;  // the same map again would give the same peak
  }
  fH.SortPeaks();
}

void MultiHough2P::Vote(const std::vector<Point>& pts)
{
  std::fill(fVotes.begin(), fVotes.end(), 0.0);
  const double invRho = 1 / fRhoSz, invTheta = 1 / fThetaSz;
  const std::size_t n = pts.size();
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const Point& a = pts[i];
    for (std::size_t j = i + 1; j < n; ++j) {
      const Point& b = pts[j];
      const double dz = b.z - a.z, dv = b.v - a.v, d2 = dz * dz + dv * dv;
      if (d2 <= 0 || d2 > fRsqr) continue;
      // The line's normal (cos theta, sin theta) is perpendicular to (dz, dv); theta in [0, pi).
      double theta = std::atan2(dz, -dv);
      if (theta < 0) theta += M_PI;
      if (theta >= M_PI) theta -= M_PI;
      const double rho = a.z * std::cos(theta) + a.v * std::sin(theta);
      const int it = std::min(fNtheta - 1, static_cast<int>(theta * invTheta));
      const int ir = std::clamp(static_cast<int>((rho + fRhoMax) * invRho), 0, fNrho - 1);
      fVotes[static_cast<std::size_t>(it) * fNrho + ir] += a.w * b.w;
    }
  }
  // Box smoothing through a summed-area table: O(bins) whatever the window.
  const int nr = fNrho, nt = fNtheta;
  std::vector<double> sat(static_cast<std::size_t>(nr + 1) * (nt + 1), 0.0);
  const auto S = [&](int t, int r) -> double& { return sat[static_cast<std::size_t>(t) * (nr + 1) + r]; };
  for (int t = 0; t < nt; ++t)
    for (int r = 0; r < nr; ++r)
      S(t + 1, r + 1) = fVotes[static_cast<std::size_t>(t) * nr + r] + S(t, r + 1) + S(t + 1, r) - S(t, r);
  for (int t = 0; t < nt; ++t) {
    const int t0 = std::max(0, t - fYwinSz), t1 = std::min(nt, t + fYwinSz + 1);
    for (int r = 0; r < nr; ++r) {
      const int r0 = std::max(0, r - fXwinSz), r1 = std::min(nr, r + fXwinSz + 1);
      fSmooth[static_cast<std::size_t>(t) * nr + r] = S(t1, r1) - S(t0, r1) - S(t1, r0) + S(t0, r0);
    }
  }
}

TH2F* MultiHough2P::MapToTH2F() const
{
  if (fFirstMap.empty()) return nullptr;
  if (!fMapHist) {
    const bool add = TH1::AddDirectoryStatus();
    TH1::AddDirectory(false);
    fMapHist = std::make_unique<TH2F>("houghmap", ";#theta [rad];#rho [cm]", fNtheta, 0.0, fNtheta * fThetaSz, fNrho,
                                      -fRhoMax, -fRhoMax + fNrho * fRhoSz);
    TH1::AddDirectory(add);
    for (int t = 0; t < fNtheta; ++t)
      for (int r = 0; r < fNrho; ++r)
        fMapHist->SetBinContent(t + 1, r + 1, fFirstMap[static_cast<std::size_t>(t) * fNrho + r]);
  }
  return fMapHist.get();
}

}  // namespace hough
