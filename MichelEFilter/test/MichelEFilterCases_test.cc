// The Michel filter in far-detector jobs on one planted track (along z from plane 200 to plane
// 240, all its hits at time 0) and delayed hits about its end: the first window's edges, the
// distance along z, the Michel window about the brightest hit, one hit or one view not stored, and
// the slice of the brightest hit (null when no slice holds it).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "MichelEFilter/MichelECluster.h"
#include "NumuEnergy/test/NumuTestJob.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "canvas/Persistency/Common/Assns.h"
#include "canvas/Persistency/Common/FindManyP.h"

namespace metest {

struct Delayed {
  int dPlane;  // from the end's plane 240 (odd offsets are the other view)
  float pe, tns;
};
std::vector<Delayed> gHits;
bool gInSlice = true;

TVector3 End() { return TVector3(0, 0, numutest::Center(240, 0).Z()); }

/// "hits": the delayed hits (calhit) in the cell under the track's end; "slices": an empty noise
/// slice and a slice holding them (or empty); "tracks": the track.
class PlantMichelCase : public art::EDProducer {
public:
  explicit PlantMichelCase(const fhicl::ParameterSet& p) : art::EDProducer(p), fWhat(p.get<std::string>("What"))
  {
    if (fWhat == "hits") produces<std::vector<rb::CellHit>>();
    else if (fWhat == "slices") produces<std::vector<rb::Cluster>>();
    else produces<std::vector<rb::Track>>();
  }
  void produce(art::Event& evt) override
  {
    if (fWhat == "hits") {
      auto out = std::make_unique<std::vector<rb::CellHit>>();
      for (const Delayed& d : gHits) {
        const unsigned plane = unsigned(240 + d.dPlane);
        rb::CellHit h;
        h.SetPlane(static_cast<unsigned short>(plane));
        h.SetCell(numutest::CellAt(plane, End()));
        h.SetView(numutest::Geom().Plane(plane)->View());
        h.SetPE(d.pe);
        h.SetTNS(d.tns, true);
        out->push_back(h);
      }
      evt.put(std::move(out));
    }
    else if (fWhat == "slices") {
      auto hits = evt.getValidHandle<std::vector<rb::CellHit>>("calhit");
      auto out = std::make_unique<std::vector<rb::Cluster>>(2);
      (*out)[0].SetNoise(true);
      // The noise slice would count as the hits' slice too: out of the slice, they are in none.
      if (gInSlice)
        for (std::size_t i = 0; i < hits->size(); ++i) (*out)[1].Add(art::Ptr<rb::CellHit>(hits, i));
      evt.put(std::move(out));
    }
    else {
      static numutest::HitStore store(3);
      auto out = std::make_unique<std::vector<rb::Track>>();
      out->push_back(numutest::StraightTrack(store, TVector3(0, 0, numutest::Center(200, 0).Z()), End()));
      evt.put(std::move(out));
    }
  }

private:
  std::string fWhat;
};

}  // namespace metest

DEFINE_ART_MODULE(metest::PlantMichelCase)

namespace {

struct Found {
  std::vector<unsigned> cells;  // per stored cluster
  std::vector<int> slice;       // key of its slice, -1 for a null Ptr
};

Found RunFilter(const std::vector<metest::Delayed>& hits, bool inSlice = true)
{
  metest::gHits = hits;
  metest::gInSlice = inSlice;
  art::test::TestJob job("#include \"MichelEFilter/michele.fcl\"\n" + numutest::Services(numutest::kFar) + R"(
physics: {
  producers: { calhit: { module_type: PlantMichelCase What: "hits" } slicer: { module_type: PlantMichelCase What: "slices" }
               tracks: { module_type: PlantMichelCase What: "tracks" } }
  filters: { me: @local::standard_michelefilter }
  p: [ calhit, slicer, tracks, me ]
  trigger_paths: [p]
}
physics.filters.me.TrackLabel: "tracks"
)");
  job.addEvent({1, 1, 1});
  Found f;
  job.onEvent([&](const art::Event& e) {
    auto me = e.getValidHandle<std::vector<me::MichelECluster>>("me");
    auto assns = e.getValidHandle<art::Assns<me::MichelECluster, rb::Cluster>>("me");
    for (std::size_t i = 0; i < me->size(); ++i) {
      f.cells.push_back((*me)[i].NCell());
      int key = -2;
      for (const auto& [a, b] : *assns)
        if (a.key() == i) key = b.isNull() ? -1 : int(b.key());
      f.slice.push_back(key);
    }
  });
  testing::internal::CaptureStdout();
  job.run();
  testing::internal::GetCapturedStdout();
  return f;
}

TEST(MichelEFilterJob, WindowsAndViews)
{
  struct Case {
    const char* what;
    std::vector<metest::Delayed> hits;
    std::vector<unsigned> cells;
  };
  // "time1_l" 500 and "time1_u" 10000 ns after the track's mean time (0), "dis1" 50 cm, Michel
  // window -50/+100 ns about the brightest hit (open), z separation under "dis2" 10 cm.
  const std::vector<Case> cases = {
    {"first window's lower edge inside", {{0, 50, 500}, {1, 40, 500}}, {2}},
    {"first window's upper edge inside", {{0, 50, 10000}, {1, 40, 10000}}, {2}},
    {"before the first window", {{0, 50, 499.9f}, {1, 40, 499.9f}}, {}},
    {"after the first window", {{0, 50, 10000.1f}, {1, 40, 10000.1f}}, {}},
    {"one hit", {{0, 50, 1000}}, {}},
    {"one view", {{0, 50, 1000}, {2, 40, 1000}}, {}},
    {"beyond the distance along z", {{10, 50, 1000}, {11, 40, 1000}}, {}},
    {"Michel window's upper edge out", {{0, 50, 1000}, {1, 40, 1100}}, {}},
    {"just inside the Michel window", {{0, 50, 1000}, {1, 40, 1099}, {-1, 30, 951}}, {3}},
    {"Michel window's lower edge out", {{0, 50, 1000}, {1, 40, 950}}, {}},
  };
  for (const Case& c : cases) {
    const Found f = RunFilter(c.hits);
    EXPECT_EQ(f.cells, c.cells) << c.what;
    for (int key : f.slice) EXPECT_EQ(key, 1) << c.what;
  }
}

TEST(MichelEFilterJob, BrightestHitInNoSliceGivesNullSlice)
{
  const Found f = RunFilter({{0, 50, 1000}, {1, 40, 1000}}, false);
  EXPECT_EQ(f.cells, (std::vector<unsigned>{2}));
  EXPECT_EQ(f.slice, (std::vector<int>{-1}));
}

}  // namespace
