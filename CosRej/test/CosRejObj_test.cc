// The cosmic-rejection record's defaults and its accessor exceptions.
#include <limits>

#include <gtest/gtest.h>

#include "CosRej/CosRejObj.h"

// Checks what a fresh record reports before anything is filled, then that values written through
// setters come back through the matching getters.
TEST(CosRejObj, DefaultsAndAccessors)
{
  cosrej::CosRejObj r;
  EXPECT_EQ(r.NTracks3D(), -5);
  EXPECT_EQ(r.MinDist(), std::numeric_limits<float>::max());
  EXPECT_EQ(r.MinCell(), std::numeric_limits<int>::max());
  EXPECT_EQ(r.AngleKal(), -5);
  EXPECT_EQ(r.ConCosPID(), -5);
  EXPECT_EQ(r.EndAct(), -5);
  EXPECT_EQ(r.KalFwdCell(), -5);
  EXPECT_FALSE(r.CosContain());
  EXPECT_FALSE(r.CVCont());
  EXPECT_FALSE(r.CVAngleS());

  r.SetCosContain(true);
  // Setter and getter names differ here: the strong flag is read with CVAngleS, the weak one with
  // CVAngleW.
  r.SetCVStrongAngle(true);
  r.SetCVWeakAngle(true);
  r.SetBBC(3);
  EXPECT_TRUE(r.CosContain());
  EXPECT_TRUE(r.CVAngleS());
  EXPECT_TRUE(r.CVAngleW());
  EXPECT_EQ(r.BBC(), 3);
}
