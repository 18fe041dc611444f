// The sandbox's truth fields on a planted simulated event: a decay muon second behind 3-D track
// 0 gives PiMuDecay 1, a slice whose tracks have none 0; the missing energy is computed.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MuonRemove/art/test/TruthPlant.h"
#include "NumuEnergy/test/NumuTestJob.h"
#include "NumuSandbox/NumuSandObj.h"
#include "ReMId/ReMId.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "canvas/Persistency/Common/FindManyP.h"

namespace sandtruth {

// One identification record of value 0.5 per track.
class PlantPid : public art::EDProducer {
public:
  explicit PlantPid(const fhicl::ParameterSet&)
  {
    produces<std::vector<remid::ReMId>>();
    produces<art::Assns<remid::ReMId, rb::Track>>();
  }
  void produce(art::Event& evt) override
  {
    // The label has to match the TrackLabel given to FillSandbox, so that its query finds records
    // for the same tracks.
    auto tracks = evt.getValidHandle<std::vector<rb::Track>>("viewmerger");
    auto recs = std::make_unique<std::vector<remid::ReMId>>();
    auto assns = std::make_unique<art::Assns<remid::ReMId, rb::Track>>();
    for (std::size_t i = 0; i < tracks->size(); ++i) {
      recs->emplace_back();
      // Any value above -999 makes a track a muon candidate, so 0.5 is enough for the containment
      // step to run.
      recs->back().SetVal(0.5);
      util::CreateAssn(*this, evt, *recs, art::Ptr<rb::Track>(tracks, i), *assns);
    }
    evt.put(std::move(recs));
    evt.put(std::move(assns));
  }
};

}  // namespace sandtruth

// Registered in the test itself, so that the job configuration can name these classes as module
// types.
DEFINE_ART_MODULE(truthplant::PlantTruth)
DEFINE_ART_MODULE(sandtruth::PlantPid)

namespace {

using truthplant::gEvent;

TEST(FillSandboxTruth, DecayMuonBehindATrack)
{
  // The planted event is global, so it is reset before being filled.
  gEvent = {};
  // 4: a primary pion; 7: a muon made by its decay; 8: a primary proton.
  gEvent.particles = {{4, 211, -1, "primary"}, {7, 13, 4, "Decay"}, {8, 2212, -1, "primary"}};
  // In the first three digits particle 4 outweighs particle 7 by either listed number: 160 against
  // 50 and 0.04 against 0.015. The muon therefore ranks second, the last rank FillSandbox looks
  // at.
  gEvent.digits = {{10, 20, 1000, 100, {{4, 80, 0.02f}, {7, 20, 0.01f}}},
                   {12, 20, 1000, 100, {{4, 80, 0.02f}}},
                   {14, 20, 1000, 100, {{7, 30, 0.005f}}},
                   {200, 20, 1000, 100, {{8, 50, 0.02f}}},
                   {202, 20, 1000, 100, {{8, 50, 0.02f}}}};
  // The second slice holds only the proton's digits, so its track has no decay muon.
  gEvent.slices = {{0, 1, 2}, {3, 4}};
  gEvent.tracks = {{{0, 1, 2}, 0}, {{3, 4}, 1}};
  // The remid module runs before numusandbox, which reads its records.
  art::test::TestJob job(numutest::Services(numutest::kFar) + R"(
services.BadChanList: {}
services.RunHistoryService: {}
services.BackTracker: {}
services.LiveGeometry: { RawDigitLabel: "daq" EventCheck: false CheckBadChannels: false Verbose: false CalHitLabel: "calhit" }
physics: {
  producers: {
    )" + std::string(truthplant::kPlantProducers) + R"(
    remid: { module_type: PlantPid }
    numusandbox: { module_type: FillSandbox SlicerLabel: "slicer" TrackLabel: "viewmerger" PIDLabel: "remid" }
  }
  p: [ )" + std::string(truthplant::kPlantPath) + R"(, remid, numusandbox ]
  trigger_paths: [p]
}
)");
  job.addEvent({1, 1, 1});
  bool ran = false;
  job.onEvent([&](const art::Event& e) {
    const auto& recs = *e.getValidHandle<std::vector<numusand::NumuSandObj>>("numusandbox");
    ASSERT_EQ(recs.size(), 2u);
    // Track index 0 plus one.
    EXPECT_EQ(recs[0].PiMuDecay(), 1);
    EXPECT_EQ(recs[1].PiMuDecay(), 0);
    for (const auto& r : recs) {
      // Zero or more shows that the energy was computed, since an untouched field would be -5.
      EXPECT_GE(r.MissingE(), 0);
      EXPECT_EQ(r.MissingE2(), -5);
    }
    ran = true;
  });
  job.run();
  // Catches a callback that never ran or left early at the ASSERT, either of which skips the
  // remaining checks.
  EXPECT_TRUE(ran);
}

}  // namespace
