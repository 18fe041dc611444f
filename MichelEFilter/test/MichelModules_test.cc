// The Michel finders in in-process jobs on events without the activity they look for: every
// product is still put (empty), the filter's verdict follows "ApplyEventFilter", and the
// per-slice finder's few-slices message.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "MichelEFilter/MichelECluster.h"
#include "MichelEFilter/SliceMEFCluster.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Track.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Testing/TestJob.h"
#include "canvas/Persistency/Common/Assns.h"

namespace {

std::string Config(bool applyFilter)
{
  return std::string(R"(
#include "Geometry/geometry.fcl"
#include "MichelEFilter/michele.fcl"
process_name: T
services: { Geometry: @local::standard_geometry_tiny }
physics: {
  filters: { me: @local::standard_michelefilter }
  producers: { mef: @local::standard_slicemef }
  p: [ me, mef ]
  trigger_paths: [ p ]
}
physics.filters.me.ApplyEventFilter: )") +
         (applyFilter ? "true" : "false") + "\n";
}

void AddEvent(art::test::TestJob& job, int n, std::size_t nSlices)
{
  auto& ev = job.addEvent({1, 1, static_cast<art::EventNumber_t>(n)});
  ev.put("calhit", "", "Reco", std::make_unique<std::vector<rb::CellHit>>());
  ev.put("slicer", "", "Reco", std::make_unique<std::vector<rb::Cluster>>(nSlices));
  ev.put("cosmictrack", "", "Reco", std::make_unique<std::vector<rb::Track>>());
}

}  // namespace

TEST(MichelModules, EmptyProductsInEveryEvent)
{
  for (bool apply : {false, true}) {
    art::test::TestJob job(Config(apply));
    AddEvent(job, 1, 1);  // one slice: SliceMEF's message, products still put
    AddEvent(job, 2, 2);
    int seen = 0;
    job.onEvent([&](const art::Event& e) {
      ++seen;
      EXPECT_TRUE(e.getValidHandle<std::vector<me::MichelECluster>>("me")->empty());
      using TrackAssns = art::Assns<me::MichelECluster, rb::Track>;
      using SliceAssns = art::Assns<me::MichelECluster, rb::Cluster>;
      using MEFAssns = art::Assns<me::SliceMEFCluster, rb::Cluster>;
      EXPECT_EQ(e.getValidHandle<TrackAssns>("me")->size(), 0u);
      EXPECT_EQ(e.getValidHandle<SliceAssns>("me")->size(), 0u);
      // With the filter applied no event has a cluster, so the path stops before the per-slice finder.
      art::Handle<std::vector<me::SliceMEFCluster>> mef;
      e.getByLabel("mef", mef);
      ASSERT_EQ(mef.isValid(), !apply);
      if (!apply) {
        EXPECT_TRUE(mef->empty());
        EXPECT_EQ(e.getValidHandle<MEFAssns>("mef")->size(), 0u);
      }
    });
    testing::internal::CaptureStdout();
    std::string error;
    try {
      job.run();
    }
    catch (const std::exception& e) {
      error = e.what();
    }
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(error, "");
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(out.find("Error: Too Few Slices in Event") != std::string::npos, !apply);
    EXPECT_NE(out.find("Total events : 2\nTotal tracks: 0\nTotal stopper muon tracks: 0"), std::string::npos) << out;
  }
}
