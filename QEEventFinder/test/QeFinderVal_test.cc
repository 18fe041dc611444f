// The quasi-elastic validation on planted simulated events: a true CC quasi-elastic
// antineutrino slice counts as true quasi-elastic, two-view topologies fill only All and 0Trk,
// a slice without a record fills nothing, and an event of noise slices only fills nothing.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MuonRemove/art/test/TruthPlant.h"
#include "NumuEnergy/test/NumuTestJob.h"
#include "QEEventFinder/QePId.h"
#include "TFile.h"
#include "TH1F.h"
#include "art/Framework/Core/ModuleMacros.h"

namespace qevaltest {

// A record for every slice but the last one (which is left without).
class PlantQe : public art::EDProducer {
public:
  explicit PlantQe(const fhicl::ParameterSet&)
  {
    produces<std::vector<qeef::QePId>>();
    produces<art::Assns<qeef::QePId, rb::Cluster>>();
  }
  void produce(art::Event& evt) override
  {
    auto slices = evt.getValidHandle<std::vector<rb::Cluster>>("slicer");
    auto recs = std::make_unique<std::vector<qeef::QePId>>();
    auto assns = std::make_unique<art::Assns<qeef::QePId, rb::Cluster>>();
    for (std::size_t i = 0; i + 1 < slices->size(); ++i) {
      recs->emplace_back(14, 0.8);
      recs->back().SetNtrk(1);
      util::CreateAssn(*this, evt, *recs, art::Ptr<rb::Cluster>(slices, i), *assns);
    }
    evt.put(std::move(recs));
    evt.put(std::move(assns));
  }
};

}  // namespace qevaltest

DEFINE_ART_MODULE(truthplant::PlantTruth)
DEFINE_ART_MODULE(qevaltest::PlantQe)

namespace {

using truthplant::gEvent;

/// Entries of every "Pid" histogram after one event.
std::map<std::string, double> RunValidation()
{
  const std::string path = (std::filesystem::temp_directory_path() / "qe_finder_val_test.root").string();
  {
    art::test::TestJob job(numutest::Services(numutest::kFar) + R"(
services.BadChanList: {}
services.RunHistoryService: {}
services.BackTracker: {}
services.TFileService: { fileName: ")" + path + R"(" }
physics: {
  producers: {
    )" + std::string(truthplant::kPlantProducers) + R"(
    qefinder: { module_type: PlantQe }
  }
  analyzers: { val: { module_type: QeFinderVal SliceLabel: "slicer" TrackLabel: "viewmerger" PIDLabel: "remid"
                      EnergyLabel: "numue" QePIDLabel: "qefinder" } }
  p: [ )" + std::string(truthplant::kPlantPath) + R"(, qefinder ]
  e: [ val ]
  trigger_paths: [p]
  end_paths: [e]
}
)");
    job.addEvent({1, 1, 1});
    job.run();
  }
  std::map<std::string, double> n;
  std::unique_ptr<TFile> f(TFile::Open(path.c_str()));
  for (const char* fam : {"All", "1Trk", "2Trk", "0Trk", "1TrkTrueQE", "2TrkTrueQE", "1TrkTrueNonQE", "2TrkTrueNonQE"}) {
    auto* h = f ? f->Get<TH1F>((std::string("val/Pid") + fam).c_str()) : nullptr;
    n[fam] = h ? h->GetEntries() : -1;
  }
  return n;
}

TEST(QeFinderVal, TruthTopologiesAndMissingRecords)
{
  // Slice 0: one 3-D track of the antineutrino's interaction; slice 1: two two-view tracks;
  // slice 2: one two-view track; slice 3: one 3-D track, without a record.
  gEvent = {};
  gEvent.nuPdg = -14;
  gEvent.particles = {{1, -13, -1, "primary"}};
  for (unsigned p = 0; p < 8; ++p) gEvent.digits.push_back({10 + 2 * p, 20, 1000, 100, {{1, 50, 0.01f}}});
  gEvent.slices = {{0, 1}, {2, 3}, {4, 5}, {6, 7}};
  gEvent.tracks = {{{0, 1}, 0}, {{2}, 1, false}, {{3}, 1, false}, {{4, 5}, 2, false}, {{6, 7}, 3}};
  auto n = RunValidation();
  EXPECT_EQ(n["All"], 3);
  EXPECT_EQ(n["1Trk"], 1);
  EXPECT_EQ(n["1TrkTrueQE"], 1);
  EXPECT_EQ(n["1TrkTrueNonQE"], 0);
  EXPECT_EQ(n["0Trk"], 2);
  EXPECT_EQ(n["2Trk"], 0);
  // Neutral current: the same slice is not true quasi-elastic.
  gEvent.ccnc = 1;
  n = RunValidation();
  EXPECT_EQ(n["1TrkTrueQE"], 0);
  EXPECT_EQ(n["1TrkTrueNonQE"], 1);
}

}  // namespace
