// The beam coordinate transformation: built-in constants, both directions, refused set-ups.
#include <gtest/gtest.h>

#include "GeometryObjects/CoordinateTransformation.h"

namespace {

TEST(CoordinateTransformation, FarTranslationMapsToTheOriginAndBack)
{
  geo::CoordinateTransformation ct(2, 1);
  double T[3] = {11037000, -4162.6 * 1000, 810420000}, det[3];
  ASSERT_TRUE(ct.transformBeamToDetectorCoordinates(T, det));
  for (double v : det) EXPECT_NEAR(v, 0, 1e-6);

  for (unsigned int id : {1u, 2u, 3u}) {
    ASSERT_TRUE(ct.setDetectorAndBeam(id, 1));
    double p[3] = {123.4, -567.8, 91011.2}, b[3], back[3];
    ASSERT_TRUE(ct.transformDetectorToBeamCoordinates(p, b));
    ASSERT_TRUE(ct.transformBeamToDetectorCoordinates(b, back));
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], p[i], 1e-6) << id;
  }
}

TEST(CoordinateTransformation, RoziHasNoBetaRotation)
{
  geo::CoordinateTransformation ct(3, 1);
  double p[3] = {100, 0, 0}, b[3];
  ASSERT_TRUE(ct.transformDetectorToBeamCoordinates(p, b));
  EXPECT_DOUBLE_EQ(b[0], 100 - 290);
}

TEST(CoordinateTransformation, NearDirection)
{
  // The detector z axis in beam coordinates is the third column of R.
  geo::CoordinateTransformation ct(1, 1);
  double o[3] = {0, 0, 0}, z[3] = {0, 0, 1}, bo[3], bz[3];
  ct.transformDetectorToBeamCoordinates(o, bo);
  ct.transformDetectorToBeamCoordinates(z, bz);
  EXPECT_NEAR(bz[0] - bo[0], std::sin(0.0145766) * std::cos(0.057715289), 1e-12);
  EXPECT_NEAR(bz[1] - bo[1], std::sin(0.057715289), 1e-12);
  EXPECT_DOUBLE_EQ(bo[2], 994665);
}

TEST(CoordinateTransformation, RefusedSetUps)
{
  geo::CoordinateTransformation none;
  double in[3] = {1, 2, 3}, out[3] = {7, 7, 7};
  EXPECT_FALSE(none.transformDetectorToBeamCoordinates(in, out));
  EXPECT_FALSE(none.transformBeamToDetectorCoordinates(in, out));
  EXPECT_EQ(out[0], 7);

  geo::CoordinateTransformation ct(2, 1);
  EXPECT_FALSE(ct.setDetectorAndBeam(2, 2));
  EXPECT_EQ(ct.DetectorID(), 0u);
  EXPECT_EQ(ct.BeamType(), 0u);
  EXPECT_FALSE(ct.transformDetectorToBeamCoordinates(in, out));
  EXPECT_EQ(out[0], 7);
  for (unsigned int id : {0u, 4u, 5u, 6u, 7u}) EXPECT_FALSE(ct.setDetectorAndBeam(id, 1)) << id;

  ASSERT_TRUE(ct.setDetectorAndBeam(2, 1));
  ASSERT_TRUE(ct.setDetectorAndBeam(1, 1));  // replaces every constant
  double o[3] = {0, 0, 0}, b[3];
  ct.transformDetectorToBeamCoordinates(o, b);
  EXPECT_DOUBLE_EQ(b[0], 11414);
  EXPECT_DOUBLE_EQ(b[1], -3456);
}

TEST(CoordinateTransformation, PrintFormat)
{
  geo::CoordinateTransformation ct(3, 1);
  testing::internal::CaptureStdout();
  ct.print();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("Coordinate system transformations for Beam Type = 1 Detector = 3:\nTranslation:\n"
                      "    |-2.9000000000E+02|\nS = |9.2210000000E+04|\n",
                      0),
            0u)
    << out;
  EXPECT_NE(out.find("|x_det|      |  1.0000000000E+00    0.0000000000E+00    -0.0000000000E+00   |   |  x_beam - "
                     "-2.9000000000E+02  |\n"),
            std::string::npos)
    << out;
}

}  // namespace
