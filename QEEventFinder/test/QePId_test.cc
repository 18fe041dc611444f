// The quasi-elastic record's constructors: both start every classifier input at zero.
#include <gtest/gtest.h>

#include "QEEventFinder/QePId.h"

TEST(QePId, ConstructorsZeroTheInputs)
{
  const qeef::QePId def;
  const qeef::QePId set(14, -5);
  EXPECT_EQ(def.Pdg(), 0);
  EXPECT_EQ(def.Value(), 0);
  EXPECT_EQ(set.Pdg(), 14);
  EXPECT_EQ(set.Value(), -5);
  for (const qeef::QePId* r : {&def, &set}) {
    EXPECT_EQ(r->Mode(), 0);
    EXPECT_EQ(r->Ntrk(), 0);
    EXPECT_EQ(r->OffTrkE(), 0);
    EXPECT_EQ(r->Ediff(), 0);
    EXPECT_EQ(r->EdiffZ(), 0);
    EXPECT_EQ(r->Dedx(), 0);
  }
}
