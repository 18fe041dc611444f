/*
 * Pins down the record's default values and the order of its constructor arguments, reading both
 * back through the accessors.
 */
#include <gtest/gtest.h>

#include "RecVarPID/RVP.h"

TEST(RVP, DefaultRecord)
{
  const rvp::RVP r;
  EXPECT_EQ(r.NCells(), 0u);
  EXPECT_EQ(r.Prongs3D(), 0);
  EXPECT_EQ(r.Prongs2D(), 0);
  EXPECT_EQ(r.Pdg(), 0);
  EXPECT_EQ(r.Value(), 0);
  // Unset quantities read -1, whereas the counts and Value() above start at 0.
  for (float f : {r.RecoE(), r.LongTr(), r.LongTrFrac(), r.MipFrac(), r.MipHits(), r.EPl20Frac(), r.EFrac2PlWin(),
                  r.EFrac6PlWin(), r.EFrac2SigRd(), r.ProngEBal3D(), r.ProngEBal2D(), r.EIso3Sig(), r.RVP12()})
    EXPECT_EQ(f, -1);
}

TEST(RVP, ValueIsTheFourteenthArgument)
{
  // Distinct values expose swapped arguments: 0.25 sits between the 3-D balance and the 2-D prong
  // count.
  const rvp::RVP r(12, 50, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12.5f, 0.25f, 13, 14.5f, 15.5f, 0.75f);
  EXPECT_EQ(r.Pdg(), 12);
  EXPECT_EQ(r.NCells(), 50u);
  EXPECT_DOUBLE_EQ(r.Value(), 0.25);
  EXPECT_EQ(r.Prongs3D(), 11);
  EXPECT_FLOAT_EQ(r.ProngEBal3D(), 12.5f);
  EXPECT_EQ(r.Prongs2D(), 13);
  EXPECT_FLOAT_EQ(r.ProngEBal2D(), 14.5f);
  EXPECT_FLOAT_EQ(r.EIso3Sig(), 15.5f);
  EXPECT_FLOAT_EQ(r.RVP12(), 0.75f);
}
