// Database thresholds of the front end from the run history of the conditions test server: the
// run's valid pixel thresholds are kept, every other channel gets full scale (never triggers), and
// a run the database lacks stops with the failed load named.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReadoutSim/FPGAAlgorithms.h"
#include "RunHistory/RunHistory.h"

#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace {

const char* kTable = R"(
  Clocktick: 62.5 NumClockticksInSpill: 200 NumClockticksPerDigitization: 4 ADCMaxPE: 2047.5
  APDExcessNoiseFactor: 2.5 ASICBaselineInADCCounts: 400. UseDBThresholds: true
  UseRandomThresholds: false ThresholdFile: "" ASICRiseTime: 380. ASICFallTime: 7000.
  FPGAAlgorithm: "DualCorrelatedSampling" FPGA_DCS_LookbackSamples: 3 FPGA_DCS_RetriggerThreshold: 0.5
  FPGA_DCS_NanosliceVersion: 3 FPGA_DCS_ThresholdADC: 22.5
)";

TEST(DBThresholds, ValidPixelThresholdsKeptOthersFullScale)
{
  rsim::FPGA_DualCorrelatedSampling dcs(fhicl::ParameterSet::make(kTable));
  // Run 12345: FEB 5 of DCM 1 of diblock 1 has pixels 0 and 1 enabled (thresholds 100, 101) and
  // an APD; pixel 1 is plane 5 cell 33 (docs/channel-map.md). The first 8 far planes.
  onyx::dbi::RunHistory rh(12345, "FarDet");
  const std::vector<unsigned> cells(8, 384);
  dcs.FetchDBThresholds(rh, cells);
  const auto& map = dcs.ThresholdMap();
  ASSERT_EQ(map.size(), 8u);
  int kept = 0;
  for (unsigned p = 0; p < map.size(); ++p) {
    ASSERT_EQ(map[p].size(), 384u);
    for (unsigned c = 0; c < 384; ++c)
      if (map[p][c] != 4095) {
        ++kept;
        EXPECT_GT(map[p][c], 29);
      }
  }
  EXPECT_EQ(map[5][33], 101);
  EXPECT_EQ(kept, 2);
  dcs.SetPlaneAndCell(5, 33);
  EXPECT_EQ(dcs.ThresholdADC(), 101);
  dcs.SetPlaneAndCell(0, 0);
  EXPECT_EQ(dcs.ThresholdADC(), 4095);
}

TEST(DBThresholds, AFailedLoadIsNamed)
{
  rsim::FPGA_DualCorrelatedSampling dcs(fhicl::ParameterSet::make(kTable));
  onyx::dbi::RunHistory rh(54321, "FarDet");  // a data run the database does not have
  try {
    dcs.FetchDBThresholds(rh, {4});
    ADD_FAILURE() << "a missing run gave thresholds";
  }
  catch (const cet::exception& e) {
    EXPECT_EQ(e.category(), "DatabaseFailure");
    EXPECT_NE(std::string(e.what()).find("RunHistory::LoadDAQRunHistory failed"), std::string::npos) << e.what();
  }
}

}  // namespace
