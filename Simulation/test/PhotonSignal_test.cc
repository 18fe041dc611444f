// Photon signals: construction, sorts and print.
#include <gtest/gtest.h>

#include <sstream>

#include "Simulation/PhotonSignal.h"

namespace {
sim::PhotonSignal Signal(int plane, int cell, int npe)
{
  sim::PhotonSignal s(10, npe);
  s.SetPlaneCell(plane, cell);
  return s;
}
}  // namespace

TEST(PhotonSignal, SortsAndDefaults)
{
  std::vector<sim::PhotonSignal> v{Signal(2, 7, 5), Signal(1, 9, 8), Signal(2, 3, 1)};
  sim::SortByPlaneAndCell(v);
  EXPECT_EQ(std::make_pair(v[0].Plane(), v[0].Cell()), std::make_pair(1, 9));
  EXPECT_EQ(std::make_pair(v[1].Plane(), v[1].Cell()), std::make_pair(2, 3));
  EXPECT_EQ(std::make_pair(v[2].Plane(), v[2].Cell()), std::make_pair(2, 7));
  sim::SortByNPhoton(v);
  EXPECT_EQ(v[0].NPhoton(), 1);
  EXPECT_EQ(v[2].NPhoton(), 8);
  EXPECT_EQ(sim::PhotonSignal(3.5, 4).PoissonLambda(), 0);
  EXPECT_EQ(sim::PhotonSignal().TimeMean(), 0);
}

TEST(PhotonSignal, PrintText)
{
  sim::PhotonSignal s = Signal(12, 3, 44);
  s.SetTrackId(7);
  s.SetTimeMean(215.125);
  std::ostringstream o;
  o << s;
  EXPECT_EQ(o.str(), "TrackId =     7 TimeMean = 215.12 Cell# =     3 Plane# =    12 NPhoton =    44");
}
