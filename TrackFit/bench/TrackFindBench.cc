// Costs of the track-finding algorithms on far-detector muons, with the baseline of one
// perpendicular-distance line fit over all the muon's hits measured in the same run; the slice
// associations' table against one pass over all slice hits; the timing fit; the booking of the
// cosmic-track study's dense histograms. Run with build/setup.sh sourced.
#include <benchmark/benchmark.h>

#include <cmath>
#include <deque>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/Geo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "GeometryObjects/test/GeometryFixture.h"
#include "DAQChannelMap/DAQChannelMap.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Track.h"
#include "TH1D.h"
#include "TH2D.h"
#include "TimingFit/TimingFitAlg.h"
#include "TrackFit/CosmicTrackAlg.h"
#include "TrackFit/RLFit.h"
#include "TrackFit/WindowTrackingAlg.h"
#include "TrackFit/func/SliceMembership.h"
#include "fhiclcpp/ParameterSet.h"

namespace {

const geo::GeometryBase& Far()
{
  static const auto* g = new geo::GeometryBase(geotest::Config(geotest::Gdml("fardet-2013")));
  return *g;
}

std::deque<rb::CellHit>& Store()
{
  static std::deque<rb::CellHit> s;
  return s;
}

TVector3 Center(unsigned int p, unsigned int c)
{
  double xyz[3];
  Far().Plane(p)->Cell(c)->GetCenter(xyz);
  return TVector3(xyz);
}

unsigned int CellAt(unsigned int p, double v)
{
  const geo::PlaneGeo* plane = Far().Plane(p);
  const bool x = plane->View() == geo::kX;
  unsigned int lo = 0, hi = plane->Ncells() - 1;
  while (lo < hi) {  // cells ascend in the measured coordinate
    const unsigned int mid = (lo + hi) / 2;
    const TVector3 c = Center(p, mid);
    if ((x ? c.X() : c.Y()) < v) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

/// Every cell a straight line crosses in planes p0..p1, times at light speed along it.
art::PtrVector<rb::CellHit> Muon(TVector3 a, TVector3 b, unsigned int p0, unsigned int p1)
{
  art::PtrVector<rb::CellHit> hits;
  const geo::GeometryBase& g = Far();
  for (unsigned int p = p0; p <= p1; ++p) {
    const geo::View_t view = g.Plane(p)->View();
    const double z = Center(p, 0).Z(), hd = g.Plane(p)->Cell(0)->HalfD();
    const auto at = [&](double zz) { return a + ((zz - a.Z()) / (b.Z() - a.Z())) * (b - a); };
    const auto v = [&](const TVector3& q) { return view == geo::kX ? q.X() : q.Y(); };
    unsigned int c0 = CellAt(p, v(at(z - hd))), c1 = CellAt(p, v(at(z + hd)));
    if (c0 > c1) std::swap(c0, c1);
    for (unsigned int c = c0; c <= c1; ++c) {
      rb::CellHit h(rawdata::RawDigit(daqchannelmap::DAQChannelMap::encodeLChan(g.DetId(), p, c), 0, {200}, 0), 0);
      h.SetPlane(static_cast<unsigned short>(p));
      h.SetCell(static_cast<unsigned short>(c));
      h.SetView(view);
      h.SetPE(200);
      h.SetTNS(static_cast<float>(1000 + (at(z) - a).Mag() / 29.98), true);
      Store().push_back(h);
      hits.push_back(art::Ptr<rb::CellHit>(art::ProductID(1), &Store().back(), Store().size() - 1));
    }
  }
  return hits;
}

/// Muons of about 20, 100, 300 and 1000 hits (index 0..3).
const rb::Cluster& MuonSlice(int which)
{
  static const std::vector<rb::Cluster> slices = [] {
    std::vector<rb::Cluster> s;
    const double z0 = Center(100, 0).Z();
    s.emplace_back(Muon(TVector3(0, 100, z0), TVector3(20, 40, Center(119, 0).Z()), 100, 119));
    s.emplace_back(Muon(TVector3(0, 300, z0), TVector3(60, -100, Center(199, 0).Z()), 100, 199));
    s.emplace_back(Muon(TVector3(-200, 500, z0), TVector3(100, -500, Center(399, 0).Z()), 100, 399));
    s.emplace_back(Muon(TVector3(-700, 750, Center(0, 0).Z()), TVector3(700, -750, Center(880, 0).Z()), 0, 880));
    return s;
  }();
  return slices[static_cast<std::size_t>(which)];
}

fhicl::ParameterSet WindowKeys()
{
  return fhicl::ParameterSet::make(
      "DHitGood: 8 MinViewPlanes: 3 WindowSize: 6 MinHitsToTryAgain: 10 MinHitFraction: 0.5 NTrajectoryForDir: 6 "
      "MaxPlaneSeparation: 6");
}

void BM_LineFitBaseline(benchmark::State& state)
{
  const rb::Cluster& slice = MuonSlice(static_cast<int>(state.range(0)));
  std::vector<double> z, v, w;
  for (unsigned int i = 0; i < slice.NCell(); ++i) {
    const TVector3 c = Center(slice.Cell(i)->Plane(), slice.Cell(i)->Cell());
    z.push_back(c.Z()), v.push_back(slice.Cell(i)->View() == geo::kX ? c.X() : c.Y()), w.push_back(1);
  }
  double a, b, c, d;
  for (auto _ : state) benchmark::DoNotOptimize(geo::LinFitMinDperp(z, v, w, &a, &b, &c, &d));
  state.counters["hits"] = slice.NCell();
}
BENCHMARK(BM_LineFitBaseline)->Arg(1)->Arg(2)->Arg(3);

void BM_WindowTracker(benchmark::State& state)
{
  trk::WindowTrackingAlg alg(WindowKeys());
  const rb::Cluster& slice = MuonSlice(static_cast<int>(state.range(0)));
  std::size_t tracks = 0;
  for (auto _ : state) tracks = alg.MakeTrack(&slice, Far()).size();
  state.counters["hits"] = slice.NCell();
  state.counters["tracks"] = static_cast<double>(tracks);
}
BENCHMARK(BM_WindowTracker)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

/// The same without retries on the left-over hits: the cost of the two passes alone.
void BM_WindowTrackerNoRetry(benchmark::State& state)
{
  fhicl::ParameterSet keys = WindowKeys();
  keys.put_or_replace("MinHitsToTryAgain", 100000u);
  trk::WindowTrackingAlg alg(keys);
  const rb::Cluster& slice = MuonSlice(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(alg.MakeTrack(&slice, Far()).size());
  state.counters["hits"] = slice.NCell();
}
BENCHMARK(BM_WindowTrackerNoRetry)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_CosmicTracker(benchmark::State& state)
{
  const trk::CosmicTrackAlg alg(fhicl::ParameterSet::make("DHitGood: 10"));
  const rb::Cluster& slice = MuonSlice(static_cast<int>(state.range(0)));
  std::size_t tracks = 0;
  for (auto _ : state) tracks = alg.MakeTrack(&slice, Far()).size();
  state.counters["hits"] = slice.NCell();
  state.counters["tracks"] = static_cast<double>(tracks);
}
BENCHMARK(BM_CosmicTracker)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

void BM_RLFit(benchmark::State& state)
{
  const rb::Cluster& slice = MuonSlice(2);
  std::vector<art::Ptr<rawdata::RawDigit>> digits;
  const auto n = static_cast<unsigned int>(state.range(0));
  for (unsigned int i = 0; i < n; ++i) digits.push_back(slice.Cell(i * slice.NCell() / n));
  for (auto _ : state) {
    trk::RLFit fit(digits, 0, static_cast<uint32_t>(digits.size() - 1), Far());
    fit.Fit();
    benchmark::DoNotOptimize(fit.fChi2);
  }
}
BENCHMARK(BM_RLFit)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_TimingFit(benchmark::State& state)
{
  const rb::Cluster& slice = MuonSlice(1);
  const trk::CosmicTrackAlg alg(fhicl::ParameterSet::make("DHitGood: 10"));
  const rb::Track track = alg.MakeTrack(&slice, Far()).at(0);
  const tf::TimingFitAlg fit;
  for (auto _ : state) benchmark::DoNotOptimize(fit.HoughFit(track, Far()).bestScore);
  state.counters["hits"] = track.NCell();
}
BENCHMARK(BM_TimingFit)->Unit(benchmark::kMicrosecond);

/// A far-detector event: 100 slices of 500 hits (5e4 hits), 300 objects whose first hits lie in them.
struct AssnEvent {
  std::vector<rb::Cluster> slices;
  std::vector<rb::Cluster> objects;
  std::vector<double> times;
};
const AssnEvent& Event()
{
  static const AssnEvent ev = [] {
    AssnEvent e;
    static std::vector<rb::CellHit> hits(50000);
    for (std::size_t k = 0; k < hits.size(); ++k) {
      hits[k].SetPlane(static_cast<unsigned short>(k % 896));
      hits[k].SetCell(static_cast<unsigned short>(k % 384));
      hits[k].SetView(k % 2 ? geo::kY : geo::kX);
      hits[k].SetTNS(static_cast<float>(1000 * (k / 500) + k % 500), true);
    }
    for (std::size_t s = 0; s < 100; ++s) {
      art::PtrVector<rb::CellHit> v;
      for (std::size_t k = s * 500; k < (s + 1) * 500; ++k) v.push_back(art::Ptr<rb::CellHit>(art::ProductID(1), &hits[k], k));
      e.slices.emplace_back(v);
    }
    std::mt19937 rng(3);
    for (int o = 0; o < 300; ++o) {
      const std::size_t k = rng() % hits.size();
      art::PtrVector<rb::CellHit> v;
      v.push_back(art::Ptr<rb::CellHit>(art::ProductID(1), &hits[k], k));
      e.objects.emplace_back(v);
      e.times.push_back(hits[k].TNS());
    }
    return e;
  }();
  return ev;
}

void BM_SliceAssnTable(benchmark::State& state)
{
  const AssnEvent& e = Event();
  std::size_t n = 0;
  trk::SliceMembership m;  // as the producer holds it: one per job, rebuilt per event
  for (auto _ : state) {
    m.Build(e.slices);
    for (const auto& o : e.objects) n += m.SliceOfObject(o);
    for (double t : e.times) n += m.SliceOfTime(t);
  }
  benchmark::DoNotOptimize(n);
}
BENCHMARK(BM_SliceAssnTable)->Unit(benchmark::kMicrosecond);

void BM_SliceHitsOnePass(benchmark::State& state)
{
  const AssnEvent& e = Event();
  double sum = 0;
  for (auto _ : state)
    for (const auto& s : e.slices)
      for (unsigned int i = 0; i < s.NCell(); ++i) sum += s.Cell(i)->TNS();
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_SliceHitsOnePass)->Unit(benchmark::kMicrosecond);

long RssKB()
{
  std::ifstream f("/proc/self/statm");
  long pages = 0, rss = 0;
  f >> pages >> rss;
  return rss * 4;
}

/// The dense histograms of the cosmic-track study (the large ones; the small rest is noise).
void BM_CosmicStudyBooking(benchmark::State& state)
{
  long grow = 0;
  for (auto _ : state) {
    const long before = RssKB();
    std::vector<std::unique_ptr<TH1>> h;
    for (const char* n : {"endXY", "startXY"}) h.emplace_back(new TH2D(n, "", 480, -1200, 1200, 480, -1200, 1200));
    for (const char* n : {"endZY", "endZX", "startZY", "startZX"})
      h.emplace_back(new TH2D(n, "", 1300, 0, 6500, 480, -1200, 1200));
    for (const char* n : {"ViewX", "ViewY"}) h.emplace_back(new TH2D(n, "", 960, 0, 959.5, 384, 0, 383.5));
    for (const char* n : {"dcosXDiffVsZLen", "dcosYDiffVsZLen", "dcosZDiffVsZLen"})
      h.emplace_back(new TH2D(n, "", 1320, 0, 6600, 200, -1, 5));
    for (const char* n : {"dcosXRecoVsTrue", "dcosYRecoVsTrue"}) h.emplace_back(new TH2D(n, "", 480, -1, 1, 480, -1, 1));
    for (const char* n : {"HitTNSX", "HitTNSY"}) h.emplace_back(new TH1D(n, "", 70000, -100000, 600000));
    grow = RssKB() - before;
    benchmark::DoNotOptimize(h.data());
  }
  state.counters["MB"] = static_cast<double>(grow) / 1024;
}
BENCHMARK(BM_CosmicStudyBooking)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
