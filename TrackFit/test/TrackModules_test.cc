// The slice-association producer and the timing-fit producer in jobs on the tiny far detector:
// a fixture producer puts hits, slices, tracks, prongs and vertices as each case asks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "RecoBase/Cluster.h"
#include "RecoBase/Prong.h"
#include "RecoBase/Track.h"
#include "RecoBase/Vertex.h"
#include "RecoBaseHit/CellHit.h"
#include "TimingFit/TimingFitAlg.h"
#include "TimingFit/TimingFitResult.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Testing/TestJob.h"
#include "canvas/Persistency/Common/Assns.h"
#include "canvas/Persistency/Common/Ptr.h"
#include "fhiclcpp/ParameterSet.h"

namespace tmtest {

/// Hit k lies in plane k % 16, cell 10 + k / 16, at time hitT[k].
struct Scenario {
  std::vector<float> hitT;
  std::vector<std::vector<std::size_t>> slices, tracks, prongs;
  std::vector<bool> noise;  // per slice
  std::vector<double> vertexT;
};
Scenario gScenario;

class TMFixture : public art::EDProducer {
public:
  explicit TMFixture(const fhicl::ParameterSet&)
  {
    produces<std::vector<rb::CellHit>>();
    produces<std::vector<rb::Cluster>>();
    produces<std::vector<rb::Track>>();
    produces<std::vector<rb::Prong>>();
    produces<std::vector<rb::Vertex>>();
  }
  void produce(art::Event& evt) override
  {
    auto hits = std::make_unique<std::vector<rb::CellHit>>();
    for (std::size_t k = 0; k < gScenario.hitT.size(); ++k) {
      rb::CellHit h(rawdata::RawDigit(0, 0, {100}, 0), 0);
      h.SetPlane(static_cast<unsigned short>(k % 16));
      h.SetCell(static_cast<unsigned short>(10 + k / 16));
      h.SetView(k % 2 == 0 ? geo::kY : geo::kX);  // plane 0 of the tiny detector is a y plane
      h.SetTNS(gScenario.hitT[k], true);
      hits->push_back(h);
    }
    const art::ProductID hitID = getProductID<std::vector<rb::CellHit>>(evt);
    const std::vector<rb::CellHit>* hp = hits.get();
    const auto ptrs = [&](const std::vector<std::size_t>& idx) {
      art::PtrVector<rb::CellHit> v;
      for (std::size_t k : idx) v.push_back(art::Ptr<rb::CellHit>(hitID, &(*hp)[k], k));
      return v;
    };
    auto slices = std::make_unique<std::vector<rb::Cluster>>();
    for (std::size_t s = 0; s < gScenario.slices.size(); ++s) {
      slices->emplace_back(ptrs(gScenario.slices[s]), 0);
      slices->back().SetNoise(s < gScenario.noise.size() && gScenario.noise[s]);
    }
    auto tracks = std::make_unique<std::vector<rb::Track>>();
    for (const auto& t : gScenario.tracks) {
      rb::Track trk(ptrs(t), TVector3(0, 0, 0), TVector3(0, 0, 1));
      trk.AppendTrajectoryPoint(TVector3(0, 0, 100));
      tracks->push_back(trk);
    }
    auto prongs = std::make_unique<std::vector<rb::Prong>>();
    for (const auto& p : gScenario.prongs) prongs->emplace_back(rb::Cluster(ptrs(p)), TVector3(), TVector3(0, 0, 1), 0);
    auto vertices = std::make_unique<std::vector<rb::Vertex>>();
    for (double t : gScenario.vertexT) vertices->emplace_back(0, 0, 0, t);
    evt.put(std::move(hits));
    evt.put(std::move(slices));
    evt.put(std::move(tracks));
    evt.put(std::move(prongs));
    evt.put(std::move(vertices));
  }
};

}  // namespace tmtest

DEFINE_ART_MODULE(tmtest::TMFixture)

namespace {

const char* kServices =
    "services: { Geometry: { GDML: \"Geometry/gdml/far-tiny16.gdml\" StoreTempGeo: \"/tmp\" ForceUseFCLOnly: false "
    "fd: @local::det nd: @local::det rozi: @local::det } }\n";
const char* kDet =
    "BEGIN_PROLOG det: { FiducialVolumeXHi: 50 FiducialVolumeXLo: 50 FiducialVolumeYHi: 50 FiducialVolumeYLo: 50 "
    "FiducialVolumeZHi: 50 FiducialVolumeZLo: 50 BigBoxUsed: false BigBoxRange: 0 } END_PROLOG\n";

std::string Config(const std::string& modules, const std::string& path)
{
  return std::string(kDet) + "process_name: TM\n" + kServices + "physics: { producers: { fix: { module_type: TMFixture } " +
         modules + " } p: [fix, " + path + "] trigger_paths: [p] }\n";
}

/// (slice key, object key) pairs of an association.
template <class B>
std::vector<std::pair<std::size_t, std::size_t>> Pairs(const art::Event& e, const char* label)
{
  art::Handle<art::Assns<rb::Cluster, B>> h;
  EXPECT_TRUE(e.getByLabel(label, h));
  std::vector<std::pair<std::size_t, std::size_t>> out;
  if (h.isValid())
    for (const auto& p : *h) out.emplace_back(p.first.key(), p.second.key());
  return out;
}

using PairList = std::vector<std::pair<std::size_t, std::size_t>>;

TEST(TrkAssn, ObjectsGoToTheFirstQualifyingSlice)
{
  struct Case {
    const char* name;
    tmtest::Scenario s;
    PairList tracks, prongs, vertices;
  };
  // Slices: 0 = hits 0-3 at 100-130 ns, 1 = hits 4-7 at 200-230, 2 = hits 8-11 at 300-330.
  tmtest::Scenario base;
  base.hitT = {100, 110, 120, 130, 200, 210, 220, 230, 300, 310, 320, 330, 999};
  base.slices = {{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10, 11}};
  std::vector<Case> cases;
  cases.push_back({"no slices", [] {
                     tmtest::Scenario s;
                     s.hitT = {1, 2};
                     s.tracks = {{0, 1}};
                     s.vertexT = {1.5};
                     return s;
                   }(), {}, {}, {}});
  {
    tmtest::Scenario s = base;
    s.tracks = {{8, 0, 4}, {}, {12}, {5}};  // first hit in slice 2; no hits; in no slice; slice 1
    s.prongs = {{1, 9}, {10}};
    cases.push_back({"first hit decides", s, {{1, 3}, {2, 0}}, {{0, 0}, {2, 1}}, {}});
  }
  {
    tmtest::Scenario s = base;
    s.vertexT = {200, 230, 229.5, 231, 1e6, std::nan("")};  // both ends included; gaps and NaN match none
    cases.push_back({"vertex time ranges", s, {}, {}, {{1, 0}, {1, 1}, {1, 2}}});
  }
  {
    tmtest::Scenario s = base;
    // A noise slice first whose range spans everything (100-999 ns) yields a vertex to the slice
    // that also holds it and takes only those no other slice holds; an empty slice takes none.
    s.slices.insert(s.slices.begin(), {{12, 0}, {}});
    s.noise = {true, false};
    s.vertexT = {215, 50, 500, 300};
    cases.push_back({"noise slice first, empty slice", s, {}, {}, {{0, 2}, {3, 0}, {4, 3}}});
  }
  for (const Case& c : cases) {
    tmtest::gScenario = c.s;
    art::test::TestJob job(Config(
        "ta: { module_type: TrkAssn TrackInput: fix SliceInput: fix ProngInput: fix VertexInput: fix }", "ta"));
    job.addEvent({1, 1, 1});
    bool seen = false;
    job.onEvent([&](const art::Event& e) {
      seen = true;
      EXPECT_EQ(Pairs<rb::Track>(e, "ta"), c.tracks) << c.name;
      EXPECT_EQ(Pairs<rb::Prong>(e, "ta"), c.prongs) << c.name;
      EXPECT_EQ(Pairs<rb::Vertex>(e, "ta"), c.vertices) << c.name;
    });
    job.run();
    EXPECT_TRUE(seen) << c.name;
  }
}

TEST(TrkAssnAndTimingFit, MissingInputsEndTheJob)
{
  tmtest::gScenario = tmtest::Scenario();
  struct Case {
    const char* name;
    std::string module;
  };
  for (const Case& c :
       {Case{"slices", "m: { module_type: TrkAssn TrackInput: fix SliceInput: nope ProngInput: fix VertexInput: fix }"},
        Case{"tracks", "m: { module_type: TrkAssn TrackInput: nope SliceInput: fix ProngInput: fix VertexInput: fix }"},
        Case{"vertices", "m: { module_type: TrkAssn TrackInput: fix SliceInput: fix ProngInput: fix VertexInput: nope }"},
        Case{"timing-fit tracks", "m: { module_type: TimingFit TrackLabel: nope }"}}) {
    art::test::TestJob job(Config(c.module, "m"));
    job.addEvent({1, 1, 1});
    try {
      job.run();
      ADD_FAILURE() << c.name << ": ran";
    }
    catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find("ProductNotFound"), std::string::npos) << c.name << ": " << e.what();
    }
  }
}

TEST(TimingFit, OneResultPerTrackInTrackOrder)
{
  for (std::size_t nTracks : {0u, 3u}) {
    tmtest::Scenario s;
    for (int k = 0; k < 16; ++k) s.hitT.push_back(100.f + 3.3f * static_cast<float>(k));
    if (nTracks) s.tracks = {{0, 1, 2, 3, 4, 5}, {7}, {8, 9, 10, 11, 12, 13, 14, 15}};
    tmtest::gScenario = s;
    art::test::TestJob job(Config("tfit: { module_type: TimingFit TrackLabel: fix }", "tfit"));
    job.addEvent({1, 1, 1});
    job.onEvent([&](const art::Event& e) {
      art::Handle<std::vector<tf::TimingFitResult>> results;
      art::Handle<art::Assns<tf::TimingFitResult, rb::Track>> assns;
      art::Handle<std::vector<rb::Track>> tracks;
      ASSERT_TRUE(e.getByLabel("tfit", results));
      ASSERT_TRUE(e.getByLabel("tfit", assns));
      ASSERT_TRUE(e.getByLabel("fix", tracks));
      ASSERT_EQ(results->size(), nTracks);
      ASSERT_EQ(assns->size(), nTracks);
      const tf::TimingFitAlg alg;
      for (std::size_t i = 0; i < nTracks; ++i) {
        EXPECT_EQ((*assns)[i].first.key(), i);
        EXPECT_EQ((*assns)[i].second.key(), i);
        const tf::TimingFitResult expect = alg.HoughFit(&(*tracks)[i]);
        EXPECT_EQ((*results)[i].valid, expect.valid) << i;
        EXPECT_EQ((*results)[i].bestScore, expect.bestScore) << i;
      }
      if (nTracks) {
        EXPECT_FALSE((*results)[1].valid) << "a one-hit track still gets its record";
      }
    });
    job.run();
  }
}

}  // namespace
