#include "CMap/CMap.h"

#include "art/Framework/Services/Registry/ActivityRegistry.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "art/Testing/TestJob.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

#include <gtest/gtest.h>

namespace {

TEST(CMap, PlaneAndCellComeFromTheLogicalChannel)
{
  art::ActivityRegistry reg;
  cmap::CMap map(fhicl::ParameterSet::make(""), reg);
  // A digit whose electronics word was never set, as simulated and converted digits have.
  rawdata::RawDigit d;
  d.SetChannel(daqchannelmap::DAQChannelMap::encodeLChan(2, 895, 383));
  ASSERT_EQ(d.DaqChannel(), 0u);
  EXPECT_EQ(map.GetPlane(&d), 895);
  EXPECT_EQ(map.GetCell(&d), 383);
}

TEST(CMap, TestDetIDSwitchesTheMap)
{
  art::ActivityRegistry reg;
  cmap::CMap map(fhicl::ParameterSet::make("Detector: \"NearDet\""), reg);
  EXPECT_EQ(map.DetId(), 1);
  EXPECT_EQ(map.Map(), daqchannelmap::DAQChannelMap::getInstance(1));
  EXPECT_FALSE(map.TestDetID(2, false));
  EXPECT_EQ(map.DetId(), 1);
  EXPECT_FALSE(map.TestDetID(2, true));
  EXPECT_EQ(map.Map(), daqchannelmap::DAQChannelMap::getInstance(2));
  EXPECT_TRUE(map.TestDetID(2, true));
  EXPECT_EQ(reg.sPreBeginRun.size(), 1u);
  // Before any run names a detector the map has no layout, but it encodes.
  cmap::CMap fresh(fhicl::ParameterSet::make(""), reg);
  EXPECT_EQ(fresh.DetId(), 0);
  EXPECT_NO_THROW(fresh.Map()->encodeLChan(0, 3, 4));
  EXPECT_THROW(cmap::CMap(fhicl::ParameterSet::make("Detector: \"neardet\""), reg), cet::exception);
}

// In a job with the geometry service the map follows the geometry's detector, whatever the
// configuration says, from the start of each run.
TEST(CMap, FollowsTheGeometryOfTheRun)
{
  art::test::TestJob job(R"(#include "Geometry/geometry.fcl"
      process_name: T
      services: { Geometry: @local::standard_geometry_tiny
                  CMap: { Detector: "NearDet" } })");
  job.addEvent({1, 1, 1});
  std::vector<std::pair<int, int>> seen;  // run, detector
  job.onEvent([&](art::Event const&) {
    art::ServiceHandle<cmap::CMap> map;
    seen.emplace_back(map->RunNumber(), map->DetId());
  });
  job.run();
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 2}}));
}

}  // namespace
