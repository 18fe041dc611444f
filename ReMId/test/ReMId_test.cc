// The muon-identification record: defaults, samples in order of addition, flags, averages,
// separations and counts.
#include <gtest/gtest.h>

#include "ReMId/ReMId.h"

TEST(ReMId, DefaultsSamplesAndDerivedValues)
{
  remid::ReMId r;
  EXPECT_EQ(r.Value(), -1);
  EXPECT_EQ(r.Pdg(), 13);
  EXPECT_EQ(r.NDedx(), 0u);
  EXPECT_EQ(r.AvgDedx(), 0) << "no used sample";
  EXPECT_FALSE(r.Contained());

  r.AddDedx(0.002, 0.1);
  r.AddDedx(0.004, 0.5);
  r.AddDedx(0.010, 0.9);
  r.SetDedxVertex(0, true);
  r.SetDedxUsed(0, false);
  r.SetDedxUsed(2, false);
  EXPECT_EQ(r.NDedx(), 3u);
  EXPECT_DOUBLE_EQ(r.Dedx(1), 0.004);
  EXPECT_DOUBLE_EQ(r.DedxLocation(2), 0.9);
  EXPECT_TRUE(r.DedxVertex(0));
  EXPECT_FALSE(r.DedxUsed(0));
  EXPECT_TRUE(r.DedxUsed(1));
  EXPECT_EQ(r.NMeasurementPlanes(), 1);
  EXPECT_EQ(r.NVertexPlanes(), 1);
  EXPECT_DOUBLE_EQ(r.AvgDedx(), 0.004) << "mean of the used samples only";

  r.AddScatter(TVector3(1, 2, 3), 0.99);
  r.AddScatter(TVector3(4, 5, 6), 0.5);
  EXPECT_EQ(r.NScatters(), 2u);
  EXPECT_EQ(r.ScatLocation(1), TVector3(4, 5, 6));
  EXPECT_DOUBLE_EQ(r.CosScat(0), 0.99);

  r.SetMuonDedxLL(-2);
  r.SetPionDedxLL(-3.5);
  r.SetMuonScatLL(-1);
  r.SetPionScatLL(-0.25);
  EXPECT_DOUBLE_EQ(r.DedxSeparation(), 1.5);
  EXPECT_DOUBLE_EQ(r.ScatSeparation(), -0.75);

  const remid::ReMId copy = r;
  EXPECT_EQ(copy.NDedx(), 3u);
  EXPECT_EQ(copy.NVertexPlanes(), 1);
}
