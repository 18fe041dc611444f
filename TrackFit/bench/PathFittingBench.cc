// Costs of the geometry helper and the merger's join decision on the far detector: the listing
// cell walk against the geometry's own fast line count on the same segments in the same run, the
// miss model per cell, and one join decision per pair. Run with build/setup.sh sourced (the
// geometry file is found on FW_SEARCH_PATH).
#include <benchmark/benchmark.h>

#include <deque>
#include <random>
#include <vector>

#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "GeometryObjects/test/GeometryFixture.h"
#include "RecoBase/Cluster.h"
#include "TrackFit/KalmanGeoHelper.h"
#include "TrackFit/func/TrackMergeAlg.h"

namespace {

const geo::GeometryBase& Far()
{
  static const auto* g = new geo::GeometryBase(geotest::Config(geotest::Gdml("fardet-2013")));
  return *g;
}

struct Segment {
  geo::View_t view;
  double v1, z1, v2, z2;
};

/// Cosmic-like segments: 2 m to 15 m long, anywhere in the detector.
const std::vector<Segment>& Segments()
{
  static const std::vector<Segment> segs = [] {
    std::mt19937 rng(5);
    const geo::GeometryBase& g = Far();
    std::uniform_real_distribution<double> u(-0.95, 0.95), l(200, 1500), t(-1, 1);
    std::vector<Segment> s;
    for (int i = 0; i < 200; ++i) {
      const geo::View_t view = i % 2 ? geo::kY : geo::kX;
      const double h = view == geo::kY ? g.DetHalfHeight() : g.DetHalfWidth();
      const double v1 = u(rng) * h, z1 = (u(rng) + 1) / 2 * g.DetLength(), len = l(rng), a = t(rng);
      s.push_back({view, v1, z1, v1 + a * len, z1 + std::sqrt(1 - a * a) * len});
    }
    return s;
  }();
  return segs;
}

void BM_HelperListingWalk(benchmark::State& state)
{
  const trk::KalmanGeoHelper helper(Far(), nullptr, false);
  std::vector<geo::OfflineChan> cells;
  std::vector<double> dist;
  std::size_t n = 0;
  for (auto _ : state)
    for (const Segment& s : Segments()) {
      cells.clear();
      dist.clear();
      n += static_cast<std::size_t>(helper.CountMissedCellsOnLine(s.view, s.v1, s.z1, s.v2, s.z2, cells, dist));
    }
  state.counters["cells/segment"] = static_cast<double>(n) / state.iterations() / Segments().size();
  state.SetItemsProcessed(state.iterations() * static_cast<long>(Segments().size()));
}
BENCHMARK(BM_HelperListingWalk)->Unit(benchmark::kMicrosecond);

void BM_GeometryFastCount(benchmark::State& state)
{
  const geo::GeometryBase& g = Far();
  std::vector<geo::OfflineChan> cells;
  for (auto _ : state)
    for (const Segment& s : Segments()) {
      cells.clear();
      g.CountCellsOnLineFast(s.view, s.v1, s.z1, s.v2, s.z2, cells);
      benchmark::DoNotOptimize(cells.data());
    }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(Segments().size()));
}
BENCHMARK(BM_GeometryFastCount)->Unit(benchmark::kMicrosecond);

void BM_CalcMissFrac(benchmark::State& state)
{
  const trk::KalmanGeoHelper helper(Far(), nullptr, false);
  double d = 1.4, w = -650, sum = 0;
  for (auto _ : state) {
    sum += helper.CalcMissFrac(d, w, geo::kX);
    d = d > 7 ? 1.4 : d + 0.37;
    w = w > 650 ? -650 : w + 13;
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_CalcMissFrac);

void BM_CanJoinTracks(benchmark::State& state)
{
  const geo::GeometryBase& g = Far();
  const trk::KalmanGeoHelper helper(g, nullptr, false);
  const trk::TrackMergeAlg alg(g, helper);
  std::deque<rb::CellHit> hits;
  const geo::View_t view = g.Plane(40)->View();
  const auto line = [&](int p0, int p1, double v0) {
    rb::Cluster cl(view);
    std::vector<TVector3> pts;
    for (int p = p0; p <= p1; ++p) {
      if (g.Plane(p)->View() != view) continue;
      double c[3];
      g.Plane(p)->Cell(0)->GetCenter(c);
      const double v = v0 + 0.05 * c[2];
      pts.push_back(view == geo::kY ? TVector3(0, v, c[2]) : TVector3(v, 0, c[2]));
      int best = 0;
      double bd = 1e9;
      for (unsigned k = 0; k < g.Plane(p)->Ncells(); ++k) {
        double cc[3];
        g.Plane(p)->Cell(k)->GetCenter(cc);
        const double dd = std::fabs((view == geo::kY ? cc[1] : cc[0]) - v);
        if (dd < bd) bd = dd, best = static_cast<int>(k);
      }
      rb::CellHit& h = hits.emplace_back();
      h.SetPlane(static_cast<unsigned short>(p));
      h.SetCell(static_cast<unsigned short>(best));
      h.SetPE(20);
      h.SetView(view);
      cl.Add(art::Ptr<rb::CellHit>(art::ProductID(1), &h, hits.size() - 1));
    }
    rb::Track t(cl, view == geo::kY ? pts[0].Y() : pts[0].X(), pts[0].Z(), 0.05, 1);
    for (std::size_t i = 1; i < pts.size(); ++i)
      t.AppendTrajectoryPoint(view == geo::kY ? pts[i].Y() : pts[i].X(), pts[i].Z());
    return t;
  };
  const rb::Track a = line(100, 200, 0), b = line(210, 300, 0);
  bool any = false;
  for (auto _ : state) any ^= alg.CanJoinTracks(a, b);
  benchmark::DoNotOptimize(any);
}
BENCHMARK(BM_CanJoinTracks)->Unit(benchmark::kMicrosecond);

/// One slice of n tracks per view: n/2 straight particles, each split in two pieces in both
/// views (so every view has n pieces to join and pair), spread across the detector.
void BM_MatchTracks(benchmark::State& state)
{
  const geo::GeometryBase& g = Far();
  const trk::KalmanGeoHelper helper(g, nullptr, false);
  const trk::TrackMergeAlg alg(g, helper);
  const int n = static_cast<int>(state.range(0));
  std::deque<rb::CellHit> hits;
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> pos(-600, 600), slope(-0.3, 0.3);
  std::vector<rb::Track> views[2];
  for (int k = 0; k < (n + 1) / 2; ++k) {
    const double x0 = pos(rng), y0 = pos(rng), sx = slope(rng), sy = slope(rng);
    const int p0 = 10 + 3 * k, p1 = p0 + 160, cut = p0 + 80;
    for (int v = 0; v < 2; ++v) {
      const geo::View_t view = v == 0 ? geo::kX : geo::kY;
      for (auto [a, b] : {std::pair{p0, cut}, std::pair{cut + 2, p1}}) {
        rb::Cluster cl(view);
        std::vector<TVector3> pts;
        for (int p = a; p <= b; ++p) {
          if (g.Plane(p)->View() != view) continue;
          double c[3];
          g.Plane(p)->Cell(0)->GetCenter(c);
          const double m = (v == 0 ? x0 : y0) + (v == 0 ? sx : sy) * (c[2] - 100);
          pts.push_back(view == geo::kY ? TVector3(0, m, c[2]) : TVector3(m, 0, c[2]));
          int best = 0;
          double bd = 1e9;
          for (unsigned q = 0; q < g.Plane(p)->Ncells(); ++q) {
            double cc[3];
            g.Plane(p)->Cell(q)->GetCenter(cc);
            const double d = std::fabs((view == geo::kY ? cc[1] : cc[0]) - m);
            if (d < bd) bd = d, best = static_cast<int>(q);
          }
          rb::CellHit& h = hits.emplace_back();
          h.SetPlane(static_cast<unsigned short>(p));
          h.SetCell(static_cast<unsigned short>(best));
          h.SetPE(20);
          h.SetView(view);
          cl.Add(art::Ptr<rb::CellHit>(art::ProductID(1), &h, hits.size() - 1));
        }
        const double dz = pts[1].Z() - pts[0].Z();
        rb::Track t(cl, view == geo::kY ? pts[0].Y() : pts[0].X(), pts[0].Z(),
                    (view == geo::kY ? pts[1].Y() - pts[0].Y() : pts[1].X() - pts[0].X()), dz);
        for (std::size_t i = 1; i < pts.size(); ++i)
          t.AppendTrajectoryPoint(view == geo::kY ? pts[i].Y() : pts[i].X(), pts[i].Z());
        views[v].push_back(std::move(t));
      }
    }
  }
  views[0].resize(static_cast<std::size_t>(n));
  views[1].resize(static_cast<std::size_t>(n));
  std::size_t merged = 0;
  for (auto _ : state) {
    std::vector<rb::Track> m, u;
    alg.MatchTracks(views[0], views[1], m, u);
    merged += m.size();
  }
  state.counters["merged/slice"] = static_cast<double>(merged) / state.iterations();
}
BENCHMARK(BM_MatchTracks)->Arg(5)->Arg(20)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace
