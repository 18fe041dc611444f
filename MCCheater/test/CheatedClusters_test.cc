// The cheated-cluster id rule: the track id is the id's thousands, rounded down.
#include <gtest/gtest.h>

#include "MCCheater/CheatedClusters.h"

TEST(CheatedClusters, TrackIDIsTheThousandsRoundedDown)
{
  struct Case {
    int clusterID, trackID;
  };
  for (const Case& c : {Case{5001, 5}, Case{5002, 5}, Case{5000, 5}, Case{5999, 5}, Case{4999, 4}, Case{0, 0},
                        Case{999, 0}, Case{-1, -1}, Case{-1000, -1}, Case{-1001, -2}})
    EXPECT_EQ(cheat::TrackIDOfCluster(c.clusterID), c.trackID) << c.clusterID;
}

TEST(CheatedClusters, ShowerCodes)
{
  for (int pdg : {11, -11, 22, 111}) EXPECT_TRUE(cheat::IsShowerPDG(pdg)) << pdg;
  for (int pdg : {13, -13, 211, 2212, 2112, 0}) EXPECT_FALSE(cheat::IsShowerPDG(pdg)) << pdg;
}
