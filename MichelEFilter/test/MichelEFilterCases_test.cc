// The Michel filter in far-detector jobs on one planted track (along z from plane 200 to plane
// 240, all its hits at time 0) and delayed hits about its end: the first window's edges, the
// distance along z, the Michel window about the brightest hit, one hit or one view not stored, and
// the slice of the brightest hit (null when no slice holds it); the stored candidates' time after
// the track, end and distance to it.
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
  std::vector<double> deltaT, distance;
  std::vector<bool> atEnd;
  std::vector<TVector3> centres;  // of the planted hits' cells
  std::vector<bool> xView;        // per planted hit
  TVector3 start, stop;           // the track's ends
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
    for (const metest::Delayed& d : hits) {
      const unsigned plane = unsigned(240 + d.dPlane);
      f.centres.push_back(numutest::Center(plane, numutest::CellAt(plane, metest::End())));
      f.xView.push_back(numutest::Geom().Plane(plane)->View() == geo::kX);
    }
    f.start = TVector3(0, 0, numutest::Center(200, 0).Z());
    f.stop = metest::End();
    auto me = e.getValidHandle<std::vector<me::MichelECluster>>("me");
    auto assns = e.getValidHandle<art::Assns<me::MichelECluster, rb::Cluster>>("me");
    for (std::size_t i = 0; i < me->size(); ++i) {
      f.cells.push_back((*me)[i].NCell());
      int key = -2;
      for (const auto& [a, b] : *assns)
        if (a.key() == i) key = b.isNull() ? -1 : int(b.key());
      f.slice.push_back(key);
      f.deltaT.push_back((*me)[i].DeltaT());
      f.atEnd.push_back((*me)[i].AtTrackEnd());
      f.distance.push_back((*me)[i].DistanceToTrackEnd());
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

// The candidate's helpers against its parent (from plane 200 at z0 to plane 240 at z1, hits at
// time 0): the PE-weighted mean time after the track's, which end is nearer, and the distance
// from the candidate's mean (x from its x-view hit, y from its y-view hit, z PE-weighted) to it.
TEST(MichelEFilterJob, CandidateTimeEndAndDistance)
{
  struct Case {
    const char* what;
    int plane;  // of the brighter (50 PE) hit; the 40 PE hit is in the next plane
    bool atEnd;
  };
  for (const Case& c : {Case{"at the stop", 240, true}, Case{"at the start", 200, false}}) {
    const Found f = RunFilter({{c.plane - 240, 50, 1000}, {c.plane + 1 - 240, 40, 1090}});
    ASSERT_EQ(f.cells, (std::vector<unsigned>{2})) << c.what;
    EXPECT_NEAR(f.deltaT[0], (50 * 1000.0 + 40 * 1090.0) / 90, 1e-3) << c.what;
    EXPECT_EQ(f.atEnd[0], c.atEnd) << c.what;
    // Both hits lie in the cell under the track's stop in their plane.
    TVector3 mean;
    for (int k = 0; k < 2; ++k) {
      (f.xView[k] ? mean[0] : mean[1]) = f.xView[k] ? f.centres[k].X() : f.centres[k].Y();
      mean[2] += (k ? 40.0 : 50.0) / 90 * f.centres[k].Z();
    }
    const TVector3 end = c.atEnd ? f.stop : f.start;
    EXPECT_NEAR(f.distance[0], (mean - end).Mag(), 1e-3) << c.what;
  }
}

}  // namespace
