// The reclustering of one far-detector slice of 1,000 hits with 5 prongs (200 planes × 5 cells;
// each prong holds 100 hits of its own cell band): every prong regrown with the standard
// corridors, then the shared hits divided — the per-slice work of the Recluster producer.
#include <benchmark/benchmark.h>

#include <deque>
#include <vector>

#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "GeometryObjects/test/GeometryFixture.h"
#include "ShowerLID/DeconvolveAlg.h"
#include "RecoBase/Shower.h"
#include "ShowerLID/RegrowAlg.h"

namespace {

struct Sample {
  geo::GeometryBase geom{geotest::Config(geotest::Gdml("fardet-2013"))};
  std::deque<rb::CellHit> hits;
  rb::Cluster slice;
  std::vector<rb::Shower> prongs;  // fixed lengths: no geometry service here
  rb::Vertex vertex;
  Sample()
  {
    std::vector<std::vector<art::Ptr<rb::CellHit>>> bands(5);
    for (unsigned short plane = 100; plane < 300; ++plane)
      for (unsigned short k = 0; k < 5; ++k) {
        rb::CellHit& h = hits.emplace_back();
        const unsigned short cell = 190 + 2 * k;
        h.SetPlane(plane);
        h.SetCell(cell);
        h.SetView(geom.Plane(plane)->View());
        h.SetChannel(1000u * plane + cell);
        h.SetPE(60);
        art::Ptr<rb::CellHit> p(art::ProductID(3), &h, hits.size() - 1);
        slice.Add(p);
        if (plane % 2 == 0) bands[k].push_back(p);  // 100 hits per prong
      }
    TVector3 c0, c1;
    geom.Plane(100)->Cell(190)->GetCenter(c0);
    geom.Plane(101)->Cell(190)->GetCenter(c1);
    vertex = rb::Vertex(TVector3(c0.X(), c1.Y(), c0.Z() - 5), 0);
    for (int k = 0; k < 5; ++k) {
      art::PtrVector<rb::CellHit> cells;
      for (const auto& p : bands[std::size_t(k)]) cells.push_back(p);
      TVector3 c;
      geom.Plane(100)->Cell(190 + 2 * k)->GetCenter(c);
      // Cell k of either view sits at about the same transverse coordinate (a square detector).
      rb::Prong prong(cells, TVector3(c.X(), c.X(), c.Z()), TVector3(0, 0, 1), k);
      prongs.emplace_back(prong, k, 400);
    }
  }
};

Sample& TheSample()
{
  static Sample s;
  return s;
}

void BM_ReclusterSlice(benchmark::State& state)
{
  Sample& s = TheSample();
  slid::RegrowConfig config;
  config.mipPlane = 4;
  config.mipRadius = 1.5;
  config.maxRadius = 4;
  fhicl::ParameterSet p;
  p.put("ExpConst", 0.1);
  const slid::DeconvolveAlg deconvolve(p);
  const std::vector<float> totpe(5, 6000);
  const rb::Cluster orphans;
  std::size_t taken = 0;
  for (auto _ : state) {
    std::vector<rb::Shower> grown = s.prongs;
    for (rb::Shower& prong : grown) slid::RegrowProng(s.geom, prong, s.slice, orphans, s.vertex, config);
    std::vector<rb::Prong> regrown(grown.begin(), grown.end());
    deconvolve.GetWeights(s.geom, regrown, totpe);
    taken = regrown.front().NCell();
    benchmark::DoNotOptimize(regrown);
  }
  state.counters["hits_first_prong"] = double(taken);
}
BENCHMARK(BM_ReclusterSlice)->Unit(benchmark::kMillisecond);

}  // namespace
