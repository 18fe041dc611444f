// The per-slice Michel finder's bucketed nearest-hit search against the plain loop over every hit
// pair, in far-detector jobs on random events of slices and delayed noise hits about them: the
// clusters, their distances and slice-match counts must be the same.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Geometry/Geometry.h"
#include "GeometryObjects/PlaneGeo.h"
#include "MichelEFilter/SliceMEFCluster.h"
#include "RecoBase/Cluster.h"
#include "RecoBaseHit/CellHit.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "art/Testing/TestJob.h"

namespace meftest {

/// "hits": slices of hits over a few planes and cells, each followed by delayed hits about it,
/// plus hits spread over the detector; "slices": the noise slice (index 0) and the slices.
class PlantMichelEvent : public art::EDProducer {
public:
  static constexpr int kSlices = 12, kSliceHits = 60, kNear = 30, kSpread = 400;
  explicit PlantMichelEvent(const fhicl::ParameterSet& p) : art::EDProducer(p), fWhat(p.get<std::string>("What"))
  {
    if (fWhat == "hits") produces<std::vector<rb::CellHit>>();
    else produces<std::vector<rb::Cluster>>();
  }
  void produce(art::Event& evt) override
  {
    if (fWhat == "hits") {
      const geo::Geometry& g = *art::ServiceHandle<geo::Geometry>();
      std::mt19937 rng(evt.id().event());
      auto hits = std::make_unique<std::vector<rb::CellHit>>();
      auto add = [&](unsigned plane, unsigned cell, float pe, float t) {
        rb::CellHit h;
        h.SetPlane(static_cast<unsigned short>(plane));
        h.SetCell(static_cast<unsigned short>(cell));
        h.SetView(g.Plane(plane)->View());
        h.SetPE(pe);
        h.SetTNS(t, true);
        hits->push_back(h);
      };
      std::vector<rb::CellHit> delayed;
      for (int s = 0; s < kSlices; ++s) {
        const unsigned plane0 = 50 + 60 * unsigned(s), cell0 = 40 + 25 * unsigned(s % 10);
        const float t0 = 10000.f + 30000.f * float(s);
        for (int k = 0; k < kSliceHits; ++k) add(plane0 + rng() % 20, cell0 + rng() % 6, 100, t0 + float(rng() % 50));
      }
      // The delayed hits: about a slice (some inside the cuts, some at the edges and beyond).
      for (int s = 0; s < kSlices; ++s) {
        const unsigned plane0 = 50 + 60 * unsigned(s), cell0 = 40 + 25 * unsigned(s % 10);
        const float t0 = 10000.f + 30000.f * float(s);
        for (int k = 0; k < kNear; ++k)
          add(plane0 - 4 + rng() % 28, cell0 - 4 + rng() % 14, float(10 + rng() % 40), t0 + float(rng() % 22000));
      }
      for (int k = 0; k < kSpread; ++k) add(rng() % g.NPlanes(), rng() % 380, float(10 + rng() % 50), float(rng() % 400000));
      evt.put(std::move(hits));
      return;
    }
    auto hits = evt.getValidHandle<std::vector<rb::CellHit>>("calhit");
    auto out = std::make_unique<std::vector<rb::Cluster>>();
    rb::Cluster noise;
    noise.SetNoise(true);
    for (std::size_t i = std::size_t(kSlices) * kSliceHits; i < hits->size(); ++i) noise.Add(art::Ptr<rb::CellHit>(hits, i));
    out->push_back(noise);
    for (int s = 0; s < kSlices; ++s) {
      rb::Cluster c;
      for (int k = 0; k < kSliceHits; ++k) c.Add(art::Ptr<rb::CellHit>(hits, std::size_t(s) * kSliceHits + k));
      out->push_back(c);
    }
    evt.put(std::move(out));
  }

private:
  std::string fWhat;
};

}  // namespace meftest

DEFINE_ART_MODULE(meftest::PlantMichelEvent)

TEST(SliceMEFSearch, BucketedEqualsPlain)
{
  art::test::TestJob job(R"(
#include "Geometry/geometry.fcl"
#include "MichelEFilter/michele.fcl"
process_name: T
services: { Geometry: @local::standard_geometry_fd }
physics: {
  producers: { calhit: { module_type: PlantMichelEvent What: "hits" } slicer: { module_type: PlantMichelEvent What: "slices" }
               fast: @local::standard_slicemef plain: @local::standard_slicemef }
  p: [ calhit, slicer, fast, plain ]
  trigger_paths: [ p ]
}
physics.producers.plain.PlainSearch: true
)");
  for (unsigned n = 1; n <= 4; ++n) job.addEvent({1, 1, n});
  std::size_t clusters = 0, matched = 0;
  job.onEvent([&](const art::Event& e) {
    auto a = e.getValidHandle<std::vector<me::SliceMEFCluster>>("fast");
    auto b = e.getValidHandle<std::vector<me::SliceMEFCluster>>("plain");
    ASSERT_EQ(a->size(), b->size());
    for (std::size_t i = 0; i < a->size(); ++i) {
      const me::SliceMEFCluster &x = (*a)[i], &y = (*b)[i];
      EXPECT_EQ(x.NCell(), y.NCell()) << i;
      EXPECT_EQ(x.DistToSlc(), y.DistToSlc()) << i;
      EXPECT_EQ(x.NSlcMatches(), y.NSlcMatches()) << i;
      EXPECT_EQ(x.DeltaT(), y.DeltaT()) << i;
      for (unsigned k = 0; k < std::min(x.NCell(), y.NCell()); ++k) EXPECT_EQ(x.Cell(k), y.Cell(k));
      matched += x.NSlcMatches() > 0;
    }
    clusters += a->size();
  });
  job.run();
  // The events must exercise the search: clusters found, most matching their slice.
  EXPECT_GT(clusters, 20u);
  EXPECT_GT(matched, 10u);
}
