// The geometry test job's histogram file holds the cell ntuple, one entry per cell.
#include <gtest/gtest.h>

#include "TFile.h"
#include "TTree.h"

TEST(GeometryTestHistFile, CellNtupleHasOneEntryPerCell)
{
  TFile in(GEOMETRY_TEST_HIST_FILE);
  ASSERT_FALSE(in.IsZombie()) << GEOMETRY_TEST_HIST_FILE;
  TTree* nt = in.Get<TTree>("geotest/cellnt");
  ASSERT_NE(nt, nullptr);
  EXPECT_STREQ(nt->GetTitle(), "cellpos");
  EXPECT_EQ(nt->GetEntries(), 16 * 64);
  EXPECT_EQ(nt->GetListOfBranches()->GetEntries(), 6);
}
