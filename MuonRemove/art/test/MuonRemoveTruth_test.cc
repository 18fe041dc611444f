// The muon removal's truth-reading methods on a planted simulated event: light-share weights of
// the true primary muons and their direct daughters, the truth rebuilt without them, and the
// best-collection method in an event without a primary muon.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MuonRemove/art/test/TruthPlant.h"
#include "NumuEnergy/test/NumuTestJob.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "nusimdata/SimulationBase/MCParticle.h"

DEFINE_ART_MODULE(truthplant::PlantTruth)

namespace {

using truthplant::gEvent;

void RunJob(const std::string& method, const std::function<void(const art::Event&)>& check)
{
  art::test::TestJob job(numutest::Services(numutest::kFar) + R"(
services.CMap: {}
services.BadChanList: {}
services.RunHistoryService: {}
services.BackTracker: {}
physics: {
  producers: {
    )" + std::string(truthplant::kPlantProducers) + R"(
    mr: { module_type: MuonRemove
          TrkCleanUpPSet: { MipRangeLow: 0.0015 MipRangeHigh: 0.0025 MipValue: 0.002 VertexRegionDeDxCutOff: 0.003 }
          NumuEAlgPSet: { PIDModuleLabel: "remid" PIDMethod: true TMVApath: ")" ONYX_WEIGHTS_DIR R"(" }
          MCTruthModuleLabel: "generator" ClusterModuleLabel: "slicer" TrackModuleLabel: "viewmerger"
          MuonID: ")" + method + R"(" NumuPIDLabel: "remid" TrackCleanUp: true
          ADCThreshold_Far: 20 ADCThreshold_ROZI: 20 ADCThreshold_Near: 20 NumuPIDCut: 0.7 DCSDistance: 3 }
  }
  p: [ )" + std::string(truthplant::kPlantPath) + R"(, mr ]
  trigger_paths: [p]
}
)");
  job.addEvent({1, 1, 1});
  bool ran = false;
  job.onEvent([&](const art::Event& e) {
    check(e);
    ran = true;
  });
  job.run();
  EXPECT_TRUE(ran);
}

/// 1 mu-, 2 its decay electron, 3 a photon of the electron, 4 a primary pion, 5 a primary mu+.
/// Digits: 0 muon only, 1 muon 60 PE + pion 40 PE, 2 pion only, 3 photon only, 4 electron only,
/// 5 the mu+ only (in the second slice), 6 noise.
void Build()
{
  gEvent = {};
  gEvent.particles = {{1, 13, -1, "primary"}, {2, 11, 1, "Decay"}, {3, 22, 2, "eBrem"},
                      {4, 211, -1, "primary"}, {5, -13, -1, "primary"}};
  gEvent.digits = {{10, 20, 1000, 100, {{1, 50, 0.01f}}},
                   {11, 20, 1000, 100, {{1, 60, 0.01f}, {4, 40, 0.01f}}},
                   {12, 20, 1000, 100, {{4, 50, 0.01f}}},
                   {13, 20, 1000, 100, {{3, 50, 0.01f}}},
                   {14, 20, 1000, 100, {{2, 50, 0.01f}}},
                   {300, 20, 1000, 100, {{5, 50, 0.01f}}},
                   {301, 20, 1000, 100, {}}};
  gEvent.slices = {{0, 1, 2, 3, 4, 6}, {5}};
}

std::vector<unsigned> Planes(const std::vector<rawdata::RawDigit>& d)
{
  std::vector<unsigned> p;
  for (const auto& x : d) p.push_back(x.Channel() >> 16);
  return p;
}

TEST(MuonRemoveTruth, LightShareWeightsAndTruthWithoutTheMuons)
{
  Build();
  RunJob("removeByTruth", [](const art::Event& e) {
    const auto& out = *e.getValidHandle<std::vector<rawdata::RawDigit>>("mr");
    // Dropped: the muon-only digits and the decay electron's (a direct daughter).
    EXPECT_EQ(Planes(out), (std::vector<unsigned>{11, 12, 13, 301}));
    EXPECT_EQ(out[0].ADC(), 39);   // 100 x (1 - 0.6f) = 39.999998 in single precision, truncated
    EXPECT_EQ(out[1].ADC(), 100);  // no muon light
    EXPECT_EQ(out[2].ADC(), 100);  // the electron's photon is no direct daughter
    const auto& removed = *e.getValidHandle<std::vector<simb::MCParticle>>("mr");
    ASSERT_EQ(removed.size(), 2u);
    EXPECT_EQ(removed[0].TrackId(), 1);
    EXPECT_EQ(removed[1].TrackId(), 5);
    std::vector<int> kept;
    for (const sim::Particle& p : *e.getValidHandle<std::vector<sim::Particle>>("mr")) kept.push_back(p.TrackId());
    EXPECT_EQ(kept, (std::vector<int>{3, 4}));
    std::vector<int> light;
    for (const sim::PhotonSignal& s : *e.getValidHandle<std::vector<sim::PhotonSignal>>("mr")) light.push_back(s.TrackId());
    EXPECT_EQ(light, (std::vector<int>{4, 4, 3}));
    const auto& lists = *e.getValidHandle<std::vector<sim::FLSHitList>>("mr");
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0].fHits.size(), 3u);
  });
}

TEST(MuonRemoveTruth, BestCollectionWithoutAPrimaryMuonTakesTheFirstTrack)
{
  Build();
  gEvent.particles = {{4, 211, -1, "primary"}, {3, 22, 4, "eBrem"}};
  for (auto& d : gEvent.digits)
    for (auto& l : d.light) l.track = l.track == 3 ? 3 : 4;
  gEvent.tracks = {{{0, 1}, 0}, {{2, 3, 4}, 0}};
  RunJob("removeByEfficiency", [](const art::Event& e) {
    const auto& removed = *e.getValidHandle<std::vector<simb::MCParticle>>("mr");
    ASSERT_EQ(removed.size(), 1u);  // the first track of slice 0; slice 1 has none
    const auto& track = (*e.getValidHandle<std::vector<rb::Track>>("viewmerger"))[0];
    EXPECT_DOUBLE_EQ(removed[0].EndZ(), track.Stop().Z());
  });
}

}  // namespace
