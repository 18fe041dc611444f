#include "RecVarPID/func/RvpVariables.h"

#include <algorithm>
#include <cmath>

namespace rvp {

const std::array<const char*, 15> kRvpInputNames = {
  "_ncells",        "_energy",       "_ltrack",       "_ltrack_ncells_ratio", "_fmip",
  "_nmip",          "_efrac_20planes", "_efrac_slide2", "_efrac_slide6",      "_efrac_2sigma",
  "_nprongs",       "_ebalance",     "_nprongs2D",    "_ebalance2D",          "_eiso_3"};

namespace {
double Ratio(double a, double b) { return b != 0 ? a / b : 0; }

// Largest share of the energy in k consecutive planes; windows start at planes 0 .. n-k-1 and a
// slice of at most k planes gets 1 (the definition's own window rule).
double LargestWindow(const std::vector<double>& P, std::size_t k, double recoE)
{
  const std::size_t n = P.size();
  double best = -1;
  for (std::size_t i = 0; i < n; ++i) {
    if (i + k < n) {
      double s = 0;
      for (std::size_t j = i; j < i + k; ++j) s += P[j];
      const double f = Ratio(s, recoE);
      if (f > best) best = f;
    }
    else if (n < k + 1)
      best = 1;
  }
  return best;
}
}  // namespace

std::array<float, 15> ComputeRvpInputs(const RvpSlice& s)
{
  double recoE = 0;
  int nTotal = 0, nMip = 0;
  // One pass: per-plane energy and energy-weighted transverse sums (single-precision products).
  std::vector<double> planeE(s.nPlanes, 0), sumX(s.nPlanes, 0), sumY(s.nPlanes, 0);
  for (const RvpHit& h : s.hits) {
    if (!h.calibrated) continue;
    recoE += h.gev;
    ++nTotal;
    if (h.peCorr > 100.f && h.peCorr < 245.f) ++nMip;
    if (h.plane < s.minPlane) continue;
    const std::size_t p = h.plane - s.minPlane;
    if (p >= s.nPlanes) continue;
    planeE[p] += h.gev;
    sumX[p] += float(h.gev * h.x);
    sumY[p] += float(h.gev * h.y);
  }
  double road20 = 0, esig3 = 0;
  for (const RvpHit& h : s.hits) {
    if (!h.calibrated || h.plane < s.minPlane || h.plane - s.minPlane >= s.nPlanes) continue;
    const std::size_t p = h.plane - s.minPlane;
    const double c = planeE[p] > 0 ? (h.isX ? sumX[p] : sumY[p]) / planeE[p] : 0;
    const double d = std::fabs((h.isX ? h.x : h.y) - c);
    if (d < 4) road20 += h.gev;
    if (d < 6) esig3 += h.gev;
  }
  double e20 = 0;
  for (std::size_t i = 0; i < planeE.size() && i < 20; ++i) e20 += planeE[i];

  int n3 = 0, n2 = 0;
  double balance = 1, balance2D = 1;
  if (s.hasVertex) {
    std::vector<const RvpProng*> p3, p2;
    for (const RvpProng& p : s.prongs) {
      if (p.noise) continue;
      if (p.is3D && p3.size() < 20) p3.push_back(&p);
      if (!p.is3D && p2.size() < 20) p2.push_back(&p);
    }
    n3 = int(p3.size());
    n2 = int(p2.size());
    int i1 = -1, i2 = -1;
    for (int i = 0; i < n3; ++i)
      if (i1 < 0 || p3[i]->energy > p3[i1]->energy) i1 = i;
    for (int i = 0; i < n3; ++i)
      if (i != i1 && (i2 < 0 || p3[i]->energy > p3[i2]->energy)) i2 = i;
    if (i2 >= 0 && p3[i1]->energy + p3[i2]->energy > 0)
      balance = (p3[i1]->energy - p3[i2]->energy) / (p3[i1]->energy + p3[i2]->energy);
    int j1 = -1;
    for (int j = 0; j < n2; ++j)
      if (j1 < 0 || p2[j]->energy > p2[j1]->energy) j1 = j;
    if (i1 >= 0 && j1 >= 0) {
      const double e2 = p2[j1]->energy, e3 = p2[j1]->inXView ? p3[i1]->energyX : p3[i1]->energyY;
      if (e2 + e3 > 0) balance2D = std::fabs(e2 - e3) / (e2 + e3);
    }
  }

  return {float(s.nCells),
          float(recoE),
          float(s.longestTrackLength),
          float(Ratio(s.longestTrackCells, s.nCells)),
          float(Ratio(nMip, nTotal)),
          float(nMip),
          float(Ratio(e20, recoE)),
          float(LargestWindow(planeE, 2, recoE)),
          float(LargestWindow(planeE, 6, recoE)),
          float(Ratio(road20, recoE)),
          float(n3),
          float(balance),
          float(n2),
          float(balance2D),
          float(esig3 > 0 ? (recoE - esig3) / esig3 : 0)};
}

}  // namespace rvp
