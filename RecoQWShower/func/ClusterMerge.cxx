#include "RecoQWShower/func/ClusterMerge.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "GeometryObjects/Geo.h"

namespace qwshower {

namespace {

void SortByPlane(std::vector<MergeHit>& hits)
{
  std::stable_sort(hits.begin(), hits.end(), [](const MergeHit& a, const MergeHit& b) { return a.plane < b.plane; });
}

bool Inside(const std::pair<double, double>& w, double lo, double hi) { return w.first <= lo && hi <= w.second; }

}  // namespace

ViewFit FitView(const std::vector<MergeHit>& hits)
{
  ViewFit f;
  if (hits.size() > 1) {
    std::vector<double> z, t, w(hits.size(), 1.0);
    for (const MergeHit& h : hits) {
      z.push_back(h.z);
      t.push_back(h.t);
    }
    f.chi2 = geo::LinFit(z, t, w, &f.z1, &f.t1, &f.z2, &f.t2);
  }
  if (std::fabs(f.z1 - f.z2) > 0.01) f.slope = (f.t2 - f.t1) / (f.z2 - f.z1);
  f.intercept = f.t2 - f.slope * f.z2;
  return f;
}

std::vector<MergedGroup> MergeView(const std::vector<MergeCluster>& clusters,
                                   const std::vector<std::pair<double, double>>& windows, const MergeConfig& config)
{
  const int n = int(clusters.size());
  std::vector<std::vector<MergeHit>> cells(n);
  for (int i = 0; i < n; ++i) cells[i] = clusters[i].hits;
  std::vector<std::vector<int>> motherids(n), sonids(n);
  std::vector<MergedGroup> out;

  auto sharedMother = [&](int a, int b) {
    for (int x : motherids[a])
      for (int y : motherids[b])
        if (x == y) return true;
    return false;
  };
  auto firstPlane = [&](int k) { return int(cells[k].front().plane); };
  auto lastPlane = [&](int k) { return int(cells[k].back().plane); };

  for (int nc = 0; nc < n; ++nc) {
    if (cells[nc].empty()) continue;
    const MergeCluster& base = clusters[nc];
    std::pair<double, double> window(0, 0);
    for (const auto& w : windows)
      if (Inside(w, base.minT, base.maxT)) {
        window = w;
        break;
      }
    const std::vector<MergeHit> own = cells[nc];
    std::vector<MergeHit> mergecells = own;
    ViewFit fit = FitView(own);
    int planeMin = firstPlane(nc), planeMax = lastPlane(nc);

    auto absorb = [&](int k) {
      motherids[k].push_back(nc);
      sonids[nc].push_back(k);
      cells[nc].insert(cells[nc].end(), cells[k].begin(), cells[k].end());
      mergecells.insert(mergecells.end(), cells[k].begin(), cells[k].end());
      SortByPlane(cells[nc]);
      SortByPlane(mergecells);
      planeMin = firstPlane(nc);
      planeMax = lastPlane(nc);
    };
    auto planeGapTooLarge = [&](int k) {
      return (lastPlane(k) < planeMin && planeMin - lastPlane(k) > config.maxPlane) ||
             (firstPlane(k) > planeMax && firstPlane(k) - planeMax > config.maxPlane);
    };

    for (int k = nc + 1; k < n; ++k) {
      if (cells[k].empty() || !Inside(window, clusters[k].minT, clusters[k].maxT)) continue;
      const int nk = int(cells[k].size());
      const int nb = int(cells[nc].size());
      // Two large clusters: the union's fit against the parts'.
      if (nk >= config.minHit && nb >= config.minHit) {
        bool add = true;
        const ViewFit test = FitView(cells[k]);
        std::vector<MergeHit> both = cells[k];
        both.insert(both.end(), cells[nc].begin(), cells[nc].end());
        const ViewFit merged = FitView(both);
        const double perHit = (merged.chi2 - fit.chi2 - test.chi2) / double(nk + nb);
        const double limit = clusters[k].nCellTotal + base.nCellTotal > 19 ? 7 : 30;
        if (perHit > limit) add = false;
        if (planeGapTooLarge(k)) add = false;
        if (sharedMother(nc, k)) add = false;
        if (add) {
          absorb(k);
          fit = merged;
          continue;  // absorbed once per base
        }
      }
      // A small candidate near a large base's line.
      if (nk < config.minHit && int(cells[nc].size()) >= config.minHit) {
        bool add = true;
        double dHit = 0;
        for (const MergeHit& h : cells[k])
          dHit += std::fabs(h.t - fit.slope * h.z - fit.intercept) / std::sqrt(fit.slope * fit.slope + 1);
        dHit /= double(nk);
        if (dHit > 30) add = false;
        if (planeGapTooLarge(k)) add = false;
        if (sharedMother(nc, k)) add = false;
        if (add) {
          absorb(k);
          fit = FitView(cells[nc]);
          continue;
        }
      }
      // Two tiny clusters next to each other.
      if (nk <= 2 && int(cells[nc].size()) <= 2) {
        double d = std::numeric_limits<double>::max();
        for (const MergeHit& h : cells[k])
          for (const MergeHit& o : own) d = std::min(d, std::hypot(h.t - o.t, h.z - o.z));
        int gap = 0;
        if (lastPlane(k) <= planeMin) gap = planeMin - lastPlane(k);
        if (firstPlane(k) > planeMax) gap = firstPlane(k) - planeMax;
        if (!((gap == 0 && d > 15) || (gap != 0 && d > 20))) {
          absorb(k);
          fit = FitView(cells[nc]);
        }
      }
    }
    if (mergecells.size() > 1 && motherids[nc].empty()) {
      MergedGroup g;
      g.base = nc;
      g.absorbed = sonids[nc];
      g.hits = mergecells;
      g.ownHits = own;
      g.fit = fit;
      out.push_back(std::move(g));
    }
  }
  return out;
}

std::pair<TVector3, TVector3> TrackEnds(const MergedGroup& g, bool xView, double halfWidth, double halfHeight)
{
  const ViewFit& f = g.fit;
  const double startz = f.z1, endz = f.z2;
  double t0 = f.slope * startz + f.intercept, t1 = f.slope * endz + f.intercept;
  double lo = std::numeric_limits<double>::max(), hi = -lo;
  for (const MergeHit& h : g.ownHits) {
    lo = std::min(lo, h.t);
    hi = std::max(hi, h.t);
  }
  // Widen the fitted ends to the base's own hits (equal ends stay).
  if (t0 > t1) {
    t0 = std::max(t0, hi);
    t1 = std::min(t1, lo);
  }
  else if (t1 > t0) {
    t1 = std::max(t1, hi);
    t0 = std::min(t0, lo);
  }
  const double other = xView ? halfHeight : halfWidth;
  TVector3 start = xView ? TVector3(t0, other, startz) : TVector3(other, t0, startz);
  TVector3 end = xView ? TVector3(t1, other, endz) : TVector3(other, t1, endz);
  for (TVector3* p : {&start, &end}) {
    p->SetX(std::clamp(p->X(), -halfWidth, halfWidth));
    p->SetY(std::clamp(p->Y(), -halfHeight, halfHeight));
  }
  return {start, end};
}

}  // namespace qwshower
