// Shared-hit division of 10 prongs × 300 hits (every hit held by two neighbouring prongs) on the
// far detector: the channel-hashed pairing used by DeconvolveAlg, and the pairwise scan it
// replaces (map building only) for comparison.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <deque>
#include <map>

#include "GeometryObjects/PlaneGeo.h"
#include "GeometryObjects/test/GeometryFixture.h"
#include "ShowerLID/DeconvolveAlg.h"

namespace {

struct Sample {
  geo::GeometryBase geom{geotest::Config(geotest::Gdml("fardet-2013"))};
  // The pointers made below refer to these elements. A deque does not move its elements when it
  // grows at the end, while a vector could reallocate and leave them dangling.
  std::deque<rb::CellHit> hits;
  std::vector<rb::Prong> prongs;
  Sample()
  {
    std::vector<art::Ptr<rb::CellHit>> ptrs;
    // 1650 hits are just enough for the last prong, which starts at 1350 and takes 300. Hit 650
    // lies in plane 50, cell 102, and gets channel 50102; cells stay below 1000, so no two hits
    // share a channel.
    for (int i = 0; i < 1650; ++i) {
      rb::CellHit& h = hits.emplace_back();
      const unsigned short plane = i % 300, cell = 100 + i / 300;
      h.SetPlane(plane);
      h.SetCell(cell);
      h.SetView(geom.Plane(plane)->View());
      h.SetChannel(1000u * plane + cell);
      h.SetPE(50);
      ptrs.emplace_back(art::ProductID(3), &h, hits.size() - 1);
    }
    for (int p = 0; p < 10; ++p) {
      art::PtrVector<rb::CellHit> cells;
      // Prong 3 takes hits 450 to 749 and shares 450 to 599 with prong 2.
      for (int k = 0; k < 300; ++k) cells.push_back(ptrs[std::size_t(150 * p + k)]);
      prongs.emplace_back(cells, TVector3(0, 0, 0), TVector3(0, 0, 1), p);
    }
  }
};

Sample& TheSample()
{
  // Built on the first call, before the timed loop, and reused by both benchmarks.
  static Sample s;
  return s;
}

void BM_GetWeights(benchmark::State& state)
{
  Sample& s = TheSample();
  fhicl::ParameterSet p;
  p.put("ExpConst", 0.1);
  const slid::DeconvolveAlg alg(p);
  const std::vector<float> totpe(10, 15000);
  for (auto _ : state) {
    // GetWeights changes the prongs, so each round starts from a fresh copy, whose cost is part of
    // the measured time.
    auto prongs = s.prongs;
    alg.GetWeights(s.geom, prongs, totpe);
    benchmark::DoNotOptimize(prongs);
  }
}
BENCHMARK(BM_GetWeights)->Unit(benchmark::kMillisecond);

void BM_PairwiseMap(benchmark::State& state)
{
  Sample& s = TheSample();
  for (auto _ : state) {
    // The 45 prong pairs with 300 by 300 hits each make 4,050,000 comparisons per round, as the
    // scan does not stop at a match.
    std::map<std::uint32_t, std::map<int, int>> m;
    for (std::size_t i = 0; i < s.prongs.size(); ++i)
      for (unsigned a = 0; a < s.prongs[i].NCell(); ++a)
        for (std::size_t j = i + 1; j < s.prongs.size(); ++j)
          for (unsigned b = 0; b < s.prongs[j].NCell(); ++b)
            if (*s.prongs[i].Cell(a) == *s.prongs[j].Cell(b)) {
              m[s.prongs[i].Cell(a)->Channel()][int(i)] = int(a);
              m[s.prongs[i].Cell(a)->Channel()][int(j)] = int(b);
            }
    benchmark::DoNotOptimize(m);
  }
}
BENCHMARK(BM_PairwiseMap)->Unit(benchmark::kMillisecond);

}  // namespace
