#include "RunHistoryService/RunHistoryService.h"

#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "art/Testing/TestJob.h"
#include "cetlib_except/exception.h"

#include <gtest/gtest.h>

namespace {

using onyx::dbi::RunHistoryService;

// Simulation runs need no database: the service builds the idealised detector of the run.
TEST(RunHistoryService, SwitchesRunBeforeTheRunBegins)
{
  art::test::TestJob job(R"(process_name: T
      services: { RunHistoryService: { Detector: "NearDet" } })");
  job.addEvent({1, 1, 1});
  job.addEvent({2, 1, 1});
  std::vector<std::tuple<int, int, int, int>> seen;  // run, detector, data type, diblocks
  job.onEvent([&](art::Event const&) {
    art::ServiceHandle<RunHistoryService> rh;
    seen.emplace_back(rh->RunNumber(), rh->DetId(), rh->GetDataType(), rh->NDiBlocks());
  });
  job.run();
  EXPECT_EQ(seen, (std::vector<std::tuple<int, int, int, int>>{
                      {1, 1, onyx::dbi::kMCOnly, 4}, {2, 1, onyx::dbi::kMCOnly, 4}}));
}

TEST(RunHistoryService, DataRunsAndConfiguration)
{
  art::ActivityRegistry reg;
  RunHistoryService rh(fhicl::ParameterSet::make(R"(Detector: "FarDet" UseMasking: true
                                                     CustomMask: [true, false, true])"),
                       reg);
  EXPECT_EQ(reg.sPreBeginRun.size(), 1u);
  for (auto [run, type] : std::vector<std::pair<int, onyx::dbi::DataType>>{
           {9999, onyx::dbi::kMCOnly}, {10000, onyx::dbi::kDataOnly},
           {999999, onyx::dbi::kDataOnly}, {1000000, onyx::dbi::kMCOnly}}) {
    rh.BeginRun(run);
    EXPECT_EQ(rh.RunNumber(), run);
    EXPECT_EQ(rh.GetDataType(), type) << run;
    EXPECT_EQ(rh.DetId(), onyxdaq::cnv::kFARDET);
  }
  EXPECT_THROW(RunHistoryService(fhicl::ParameterSet::make(R"(Detector: "Unknown")"), reg),
               cet::exception);
}

// With the geometry service the run history takes the geometry's detector.
TEST(RunHistoryService, FollowsTheGeometryOfTheRun)
{
  art::test::TestJob job(R"(#include "Geometry/geometry.fcl"
      process_name: T
      services: { Geometry: @local::standard_geometry_tiny
                  RunHistoryService: { Detector: "NearDet" } })");
  job.addEvent({7, 1, 1});
  std::vector<std::pair<int, int>> seen;  // detector, diblocks of the simulated detector
  job.onEvent([&](art::Event const&) {
    art::ServiceHandle<RunHistoryService> rh;
    seen.emplace_back(rh->DetId(), rh->NDiBlocks());
  });
  job.run();
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{onyxdaq::cnv::kFARDET, 14}}));
}

}  // namespace
