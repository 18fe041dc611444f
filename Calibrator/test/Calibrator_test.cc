// The calibrator's deposits: scales, position along the cell, repeatability, bad settings.
#include <gtest/gtest.h>

#include "RecoBase/test/EdmTestServices.h"
#include "cetlib_except/exception.h"

TEST(Calibrator, RecoHitFromConstantsAndGeometry)
{
  edmtest::HitStore store;
  const art::Ptr<rb::CellHit> yHit = store.Add(0, 5, 20, 250);  // plane 0 measures y
  const art::Ptr<rb::CellHit> xHit = store.Add(1, 9, 20, 260);
  art::ServiceHandle<calib::Calibrator> cal;
  const rb::RecoHit a = cal->MakeRecoHit(*yHit, 12.5);
  ASSERT_TRUE(a.IsCalibrated());
  EXPECT_FLOAT_EQ(a.PECorr(), 20);
  EXPECT_FLOAT_EQ(a.MIP(), 0.5);
  EXPECT_FLOAT_EQ(a.GeV(), 0.2);
  EXPECT_FLOAT_EQ(a.X(), 12.5);
  EXPECT_FLOAT_EQ(a.Y(), edmtest::Center(0, 5).Y());
  EXPECT_FLOAT_EQ(a.Z(), edmtest::Center(0, 5).Z());
  EXPECT_FLOAT_EQ(a.T(), 250);
  const rb::RecoHit b = cal->MakeRecoHit(*xHit, -3);
  EXPECT_FLOAT_EQ(b.X(), edmtest::Center(1, 9).X());
  EXPECT_FLOAT_EQ(b.Y(), -3);
  const rb::RecoHit again = cal->MakeRecoHit(*yHit, 12.5);
  EXPECT_EQ(again.GeV(), a.GeV());
  EXPECT_EQ(again.X(), a.X());
  EXPECT_FALSE(cal->MakeRecoHit(*store.Add(2, 1, 0), 0).IsCalibrated());
  EXPECT_DOUBLE_EQ(cal->GetGeVToCalorimetricScale(), 1.25);
}

TEST(Calibrator, RejectsNonPositiveConstants)
{
  try {
    calib::Calibrator bad(fhicl::ParameterSet::make("PEPerMIP: 0"));
    FAIL();
  }
  catch (const cet::exception& e) {
    EXPECT_EQ(e.category(), "Configuration");
    EXPECT_NE(e.message().find("\"PEPerMIP\""), std::string::npos);
  }
}
