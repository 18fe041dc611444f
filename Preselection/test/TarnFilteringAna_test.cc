// The beam-filtering study in far-detector jobs on planted slices, tracks and prongs: the cell
// count cut, the first-matching class of an uncontained hit, the live time summed over subruns
// (0 without records), and the warning when the track association is missing.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "NumuEnergy/test/NumuTestJob.h"
#include "RecoBase/Prong.h"
#include "SummaryData/CosmicExposure.h"
#include "TFile.h"
#include "TH1D.h"
#include "Utilities/AssociationUtil.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "canvas/Persistency/Common/Assns.h"

namespace tarntest {

// The framework builds the producers from configuration text, so a test hands its slices over
// through this global. Each event plants the whole list again, one slice per entry.
std::vector<int> gSliceCells;  // cells of each planted slice
// When false, the "tracks" instance puts neither tracks nor associations into the event, although
// it has declared both.
bool gWithTracks = true;

// One class plays three producers, chosen by "What". The "slices" instance has to run first,
// because the other two read its product under the label "slicer" and build one track or prong per
// slice from that slice's own cells.
class PlantTarn : public art::EDProducer {
 public:
  explicit PlantTarn(const fhicl::ParameterSet& p) : art::EDProducer(p), fWhat(p.get<std::string>("What")) {
    if (fWhat == "slices") produces<std::vector<rb::Cluster>>();
    if (fWhat == "tracks") {
      produces<std::vector<rb::Track>>();
      produces<art::Assns<rb::Track, rb::Cluster>>();
    }
    if (fWhat == "prongs") {
      produces<std::vector<rb::Prong>>();
      produces<art::Assns<rb::Prong, rb::Cluster>>();
    }
  }
  void produce(art::Event& evt) override {
    // Being static, the store is shared by the three instances and outlives each call, as the
    // slices keep referring to its hits after produce returns.
    static numutest::HitStore store;
    if (fWhat == "slices") {
      auto out = std::make_unique<std::vector<rb::Cluster>>();
      for (const int n : gSliceCells) {
        art::PtrVector<rb::CellHit> hits;
        // The first argument grows with k, so the hits of a slice differ; a slice of 21 takes 100
        // to 120.
        for (int k = 0; k < n; ++k) hits.push_back(store.Add(static_cast<unsigned short>(100 + k), 200, 100));
        out->emplace_back(hits);
      }
      evt.put(std::move(out));
      return;
    }
    auto slices = evt.getValidHandle<std::vector<rb::Cluster>>("slicer");
    if (fWhat == "tracks") {
      if (!gWithTracks) return;
      auto out = std::make_unique<std::vector<rb::Track>>();
      auto assns = std::make_unique<art::Assns<rb::Track, rb::Cluster>>();
      for (std::size_t i = 0; i < slices->size(); ++i) {
        out->emplace_back((*slices)[i].AllCells(), TVector3(0, 0, 600), TVector3(0, 0, 1));
        // No index is passed, so the association is made for the element just appended; the call
        // must follow emplace_back within the same pass.
        util::CreateAssn(*this, evt, *out, art::Ptr<rb::Cluster>(slices, i), *assns);
      }
      evt.put(std::move(out));
      evt.put(std::move(assns));
      return;
    }
    auto out = std::make_unique<std::vector<rb::Prong>>();
    auto assns = std::make_unique<art::Assns<rb::Prong, rb::Cluster>>();
    for (std::size_t i = 0; i < slices->size(); ++i) {
      out->emplace_back((*slices)[i].AllCells(), TVector3(0, 0, 600), TVector3(0, 0, 1));
      util::CreateAssn(*this, evt, *out, art::Ptr<rb::Cluster>(slices, i), *assns);
    }
    evt.put(std::move(out));
    evt.put(std::move(assns));
  }

 private:
  std::string fWhat;
};

}  // namespace tarntest

DEFINE_ART_MODULE(tarntest::PlantTarn)

namespace {

// What a test reads back from one job. The zeros remain if the histograms cannot be read.
struct Result {
  double sminxEntries = 0, smaxyMean = 0, smaxxMean = 0, livetime = 0, snxMean = 0;
  std::string err;
};

// Runs one job in which each event holds a slice per entry of cells, then reads the histograms
// back. Each exposure gets its own subrun with one event; fd is the far-detector bounds block,
// pasted into the configuration as text.
Result RunStudy(const std::vector<int>& cells, const std::vector<double>& exposures, const std::string& fd) {
  const std::string path = (std::filesystem::temp_directory_path() / "tarn_filtering_test.root").string();
  Result r;
  {  // the histogram file is complete once the job is gone
  art::test::TestJob job(numutest::Services(numutest::kFar) + R"(
services.TFileService: { fileName: ")" + path + R"(" }
physics: {
  producers: { slicer: { module_type: PlantTarn What: "slices" } tracks: { module_type: PlantTarn What: "tracks" }
               prongs: { module_type: PlantTarn What: "prongs" } }
  analyzers: { tarn: { module_type: TarnFilteringAna SlicerLabel: "slicer" TrackType: "tracks" ProngType: "prongs"
                       rozi: { MinXFid: -1 MaxXFid: 1 MinYFid: -1 MaxYFid: 1 MinZFid: 0 MaxZFid: 1 }
                       nd: { MinXFid: -1 MaxXFid: 1 MinYFid: -1 MaxYFid: 1 MinZFid: 0 MaxZFid: 1 }
                       fd: )" + fd + R"( } }
  p: [ slicer, tracks, prongs ]
  e: [ tarn ]
  trigger_paths: [p]
})");
  // The max keeps one event when exposures is empty: {2.5, 4} gives subruns 1 and 2, while {}
  // gives subrun 1 without an exposure record.
  for (std::size_t s = 0; s < std::max<std::size_t>(1, exposures.size()); ++s) {
    job.addEvent({1, static_cast<unsigned>(s + 1), 1});
    if (s < exposures.size()) {
      auto e = std::make_unique<sumdata::CosmicExposure>();
      e->totlivetime = exposures[s];
      job.subRunProducts({1, static_cast<unsigned>(s + 1)}).put("exposure", "", "Gen", std::move(e));
    }
  }
  // The producers read this during job.run(), so it must be set before that call.
  tarntest::gSliceCells = cells;
  // Only the run itself is captured, so that err holds the messages the tests search for.
  testing::internal::CaptureStderr();
  job.run();
  r.err = testing::internal::GetCapturedStderr();
  }
  std::unique_ptr<TFile> f(TFile::Open(path.c_str()));
  // Histograms lie in a directory named after the analyzer's label, "tarn". The result is null
  // when the file did not open or the object is not a TH1D.
  const auto h = [&](const char* name) { return f ? dynamic_cast<TH1D*>(f->Get((std::string("tarn/") + name).c_str())) : nullptr; };
  if (!h("sminx")) {
    ADD_FAILURE() << "no histograms in " << path;
    return r;
  }
  r.sminxEntries = h("sminx")->GetEntries();
  r.smaxyMean = h("smaxyhitun")->GetMean();
  r.smaxxMean = h("smaxxhitun")->GetMean();
  r.livetime = h("livetime")->GetBinContent(1);
  r.snxMean = h("snxplanes")->GetMean();
  return r;
}

// Bounds for the tests that do not look at the hit classes.
const char* kWide = "{ MinXFid: -10000 MaxXFid: 10000 MinYFid: -10000 MaxYFid: 10000 MinZFid: 0 MaxZFid: 10000 }";
// Every hit lies above "MaxYFid" and beyond "MaxXFid": it counts in the y class only.
const char* kBoth = "{ MinXFid: -20000 MaxXFid: -10000 MinYFid: -20000 MaxYFid: -10000 MinZFid: 0 MaxZFid: 10000 }";

TEST(TarnFilteringAnaJob, CellCutHitClassesAndLivetime) {
  tarntest::gWithTracks = true;
  // 20 and 21 sit on either side of the cell cut. Two exposures make two events, so four slices
  // are planted and two are expected to pass.
  const Result r = RunStudy({20, 21}, {2.5, 4}, kBoth);
  EXPECT_EQ(r.sminxEntries, 2);  // one per event: the slice of 20 cells is skipped, the one of 21 passes
  EXPECT_EQ(r.smaxyMean, 21);
  // A hit beyond both limits is counted once, under y, so x stays at 0 while y has all 21 hits.
  EXPECT_EQ(r.smaxxMean, 0);
  EXPECT_EQ(r.livetime, 6.5);  // 2.5 + 4, summed over the two subruns
  // The message gives the subrun's own exposure, 4, not the running sum of 6.5.
  EXPECT_NE(r.err.find("Exposure in subrun 2 = 4"), std::string::npos) << r.err;
  EXPECT_GT(r.snxMean, 0);
  EXPECT_EQ(RunStudy({21}, {}, kWide).livetime, 0);
}

TEST(TarnFilteringAnaJob, MissingTrackAssociationSkipsTheSlice) {
  tarntest::gWithTracks = false;
  // 25 cells clear the cell cut, so the missing association is what leaves the histogram empty.
  const Result r = RunStudy({25}, {}, kWide);
  // The flag is global and is put back before the expectations, so that later tests get tracks
  // again.
  tarntest::gWithTracks = true;
  EXPECT_EQ(r.sminxEntries, 0);
  EXPECT_NE(r.err.find("No Tracks. Skip this slice!"), std::string::npos) << r.err;
}

}  // namespace
