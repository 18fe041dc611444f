/*
 * Turns the hits, tracks and prongs of one slice into the numbers a classifier or study tree
 * reads. ComputeSliceVariables fills one SliceVariables in three steps: sums over the counted
 * hits, then the prongs, then the plane profile. Later steps read what earlier ones stored, so the
 * order matters: the window fractions and isolation need recoE, the energy loss needs cosTheta.
 * Prong energies are taken as they stand, so SumProngEnergies has to run beforehand where they
 * come from hits.
 */
#include "RecVarPID/func/SliceVariables.h"

#include <cmath>

namespace rvp {

namespace {
// The cap holds for each list separately and in input order, so a prong past the twentieth of its
// kind cannot lead, however energetic.
constexpr std::size_t kMaxProngs = 20;

double Ratio(double a, double b) { return b != 0 ? a / b : 0; }

// Largest share of the energy in k consecutive planes; windows start at planes 0 .. n-k-1 and a
// slice of at most k planes gets 1 (the window ending on the last plane is never evaluated).
double LargestWindow(const std::vector<double>& P, std::size_t k, double recoE)
{
  const std::size_t n = P.size();
  double best = -1;
  for (std::size_t i = 0; i < n; ++i) {
    // With n = 7 and k = 6 only i = 0 gets here, summing planes 0 to 5. An empty profile skips the
    // loop and keeps -1.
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

void ProngVariables(const RvpSlice& s, const VariableOptions& o, SliceVariables& v)
{
  // Leaves the defaults in place: no leaders, balances 1, and cosTheta 0, which makes the energy
  // loss per plane 0 as well.
  if (!s.hasVertex) return;
  for (std::size_t i = 0; i < s.prongs.size(); ++i) {
    const RvpProng& p = s.prongs[i];
    if (p.noise) continue;
    if (p.is3D && v.prongs3D.size() < kMaxProngs) v.prongs3D.push_back(int(i));
    if (!p.is3D && v.prongs2D.size() < kMaxProngs) v.prongs2D.push_back(int(i));
  }
  const auto& P = s.prongs;
  const int n3 = int(v.prongs3D.size()), n2 = int(v.prongs2D.size());
  auto e3 = [&](int k) { return P[v.prongs3D[k]].energy; };
  // Leaders are positions in prongs3D, not in s.prongs. The strict comparison keeps the first of
  // equal energies.
  for (int k = 0; k < n3; ++k)
    if (v.lead1 < 0 || e3(k) > e3(v.lead1)) v.lead1 = k;
  for (int k = 0; k < n3; ++k)
    if (k != v.lead1 && (v.lead2 < 0 || e3(k) > e3(v.lead2))) v.lead2 = k;
  if (v.lead1 >= 0) v.cosTheta = std::cos(double(P[v.prongs3D[v.lead1]].theta));
  if (v.lead2 >= 0) {
    const double a = e3(v.lead1), b = e3(v.lead2);
    if (a + b > 0) v.balance = (a - b) / (a + b);
    double d = std::fabs(double(P[v.prongs3D[v.lead1]].phi) - double(P[v.prongs3D[v.lead2]].phi));
    // Folds the difference into 0 to pi: azimuths -3 and 3 differ by 6, which becomes 2 pi - 6,
    // about 0.28.
    if (d > 2 * M_PI) d -= 2 * M_PI;
    if (d > M_PI) d = 2 * M_PI - d;
    v.dphi = d;
  }
  int j1 = -1;
  for (int k = 0; k < n2; ++k)
    if (j1 < 0 || P[v.prongs2D[k]].energy > P[v.prongs2D[j1]].energy) j1 = k;
  if (v.lead1 >= 0 && j1 >= 0) {
    const RvpProng& lead = P[v.prongs3D[v.lead1]];
    const RvpProng& p2 = P[v.prongs2D[j1]];
    // A 2-D prong has energy from one view only, so it is compared with the leader's share in that
    // view: 1.5 against 3 gives 1.5 / 4.5.
    const double e2 = p2.energy, e3v = p2.inXView ? lead.energyX : lead.energyY;
    if (e2 + e3v > 0) v.balance2D = std::fabs(e2 - e3v) / (e2 + e3v);
  }

  // Width: distance of each counted slice hit from the leading prong's axis, energy weighted.
  if (v.lead1 >= 0) {
    const RvpProng& lead = P[v.prongs3D[v.lead1]];
    const double L = lead.length;
    const double A[3] = {L * lead.dir[0], L * lead.dir[1], L * lead.dir[2]};
    const double normA = std::sqrt(A[0] * A[0] + A[1] * A[1] + A[2] * A[2]);
    double eSum = 0, wSum = 0;
    for (const RvpHit& h : s.hits) {
      if (!Counts(h, o)) continue;
      const double V[3] = {h.x - lead.start[0], h.y - lead.start[1], h.z - lead.start[2]};
      double dist2 = 0;
      if (normA > 0) {
        // |V x A| / |A| is the distance to the infinite line, so hits beyond the prong's end count
        // too.
        const double c[3] = {V[1] * A[2] - V[2] * A[1], V[2] * A[0] - V[0] * A[2], V[0] * A[1] - V[1] * A[0]};
        dist2 = (c[0] * c[0] + c[1] * c[1] + c[2] * c[2]) / (normA * normA);
      }
      eSum += h.gev;
      wSum += h.gev * dist2;
    }
    // Mean squared distance over length: 1 GeV at 3 cm and 3 GeV at 4 cm with L = 10 give 57 / 10
    // / 4 = 1.425.
    if (eSum > 0 && L > 0) v.width = (wSum / L) / eSum;
  }
}

void PlaneProfile(const RvpSlice& s, const VariableOptions& o, SliceVariables& v)
{
  const std::size_t n = s.nPlanes;
  v.planeE.assign(n, 0);
  v.planeDedx.assign(n, 0);
  v.planeZ.assign(n, 0);
  v.planeN.assign(n, 0);
  // Centres from energy-weighted positions (each product in single precision).
  std::vector<double> sx(n, 0), sy(n, 0), sz(n, 0);
  for (const RvpHit& h : s.hits) {
    if (!Counts(h, o)) continue;
    // Must precede the subtraction, which is unsigned and would wrap.
    if (h.plane < s.minPlane) {
      ++v.hitsBeforeFirstPlane;
      continue;
    }
    const std::size_t p = h.plane - s.minPlane;
    if (p >= n) continue;
    v.planeE[p] += h.gev;
    v.planeN[p] += 1;
    sx[p] += float(h.gev * h.x);
    sy[p] += float(h.gev * h.y);
    sz[p] += float(h.gev * h.z);
    if (o.dedx && h.depth > 0) v.planeDedx[p] += h.gev * v.cosTheta / h.depth;
  }
  for (std::size_t p = 0; p < n; ++p)
    if (v.planeE[p] > 0) v.planeZ[p] = sz[p] / v.planeE[p];
  // A second pass, because the centres are known only once all hits are summed.
  for (const RvpHit& h : s.hits) {
    if (!Counts(h, o) || h.plane < s.minPlane || h.plane - s.minPlane >= n) continue;
    const std::size_t p = h.plane - s.minPlane;
    // Divides by the plane's whole energy, which relies on a plane holding hits of one view.
    const double c = v.planeE[p] > 0 ? (h.isX ? sx[p] : sy[p]) / v.planeE[p] : 0;
    const double d = std::fabs((h.isX ? h.x : h.y) - c);
    v.edxdy += h.gev * d;
    v.e2dx2dy2 += double(h.gev) * h.gev * d * d;
    if (d < 4) v.road20 += h.gev;
    if (d < 8) v.road40 += h.gev;
    if (d < 12) v.road60 += h.gev;
    // The sums are cumulative: a hit 5 cm off enters k = 3 to 10.
    for (int k = 1; k <= 10; ++k)
      if (d < 2 * k) v.esig[k - 1] += h.gev;
  }
  for (std::size_t i = 0; i < n && i < 40; ++i) {
    if (i < 20) v.e20 += v.planeE[i];
    v.e40 += v.planeE[i];
  }
  v.frac2 = LargestWindow(v.planeE, 2, v.recoE);
  v.frac4 = LargestWindow(v.planeE, 4, v.recoE);
  v.frac6 = LargestWindow(v.planeE, 6, v.recoE);
  // Energy outside over energy inside. Hits outside the plane extent are in recoE but not in esig,
  // so they count as outside.
  for (int k = 0; k < 10; ++k) v.eiso[k] = v.esig[k] > 0 ? (v.recoE - v.esig[k]) / v.esig[k] : 0;
}
}  // namespace

int LongestTrack(const std::vector<RvpTrack>& tracks, bool only3D)
{
  int best = -1;
  double bestLength = 0;
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    if (only3D && !tracks[i].is3D) continue;
    if (tracks[i].length > bestLength) {
      bestLength = tracks[i].length;
      best = int(i);
    }
  }
  return best;
}

void SumProngEnergies(RvpProng& p, const VariableOptions& o)
{
  // Resetting first lets a repeated call replace the sums instead of adding to them.
  p.energy = p.energyX = p.energyY = 0;
  for (const RvpHit& h : p.hits) {
    if (!Counts(h, o)) continue;
    p.energy += h.gev;
    (h.isX ? p.energyX : p.energyY) += h.gev;
  }
}

SliceVariables ComputeSliceVariables(const RvpSlice& s, const VariableOptions& o)
{
  SliceVariables v;
  for (const RvpHit& h : s.hits) {
    if (!Counts(h, o)) continue;
    v.recoE += h.gev;
    ++v.nTotal;
    if (h.peCorr > 100.f && h.peCorr < 245.f) ++v.nMip;
  }
  // The prongs first: the profile's energy loss takes the leading prong's polar angle.
  ProngVariables(s, o, v);
  PlaneProfile(s, o, v);
  return v;
}

std::array<float, 15> RvpInputs(const RvpSlice& s, const SliceVariables& v)
{
  // The order is a contract with the classifiers, which bind inputs by position. The track
  // fraction divides by nCells, the MIP fraction by counted hits only; eiso[2] is the 6 cm road.
  return {float(s.nCells),
          float(v.recoE),
          float(s.longestTrackLength),
          float(Ratio(s.longestTrackCells, s.nCells)),
          float(v.Fmip()),
          float(v.nMip),
          float(v.Efrac20()),
          float(v.frac2),
          float(v.frac6),
          float(Ratio(v.road20, v.recoE)),
          float(v.prongs3D.size()),
          float(v.balance),
          float(v.prongs2D.size()),
          float(v.balance2D),
          float(v.eiso[2])};
}

}  // namespace rvp
