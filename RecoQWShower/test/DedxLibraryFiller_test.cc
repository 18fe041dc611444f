// Filling the dE/dx library from records, and the builder's loader reading what was written.
#include "RecoQWShower/func/DedxLibraryFiller.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "RecoBase/Prong.h"
#include "RecoQWShower/QWShower.h"
#include "RecoQWShower/func/ShowerClassify.h"
#include "RecoQWShower/func/ShowerEnergy.h"
#include "RecoQWShower/func/ShowerLibrary.h"
#include "cetlib_except/exception.h"

namespace fs = std::filesystem;
using namespace qwshower;

TEST(LibraryBins, EnergyBinByEdgesAndPositionByAxis)
{
  struct Case { double e; int bin; };
  for (const Case& c : {Case{-1, 0}, {0, 0}, {0.249, 0}, {0.25, 1}, {0.74, 1}, {0.75, 2}, {1.0, 2}, {4.75, 10},
                        {5.25, 10}, {6.0, 10}, {std::numeric_limits<double>::quiet_NaN(), 0}})
    EXPECT_EQ(LibraryEnergyBin(c.e), c.bin) << c.e;
  // The lookup reads ⌊q/|dz|⌋ and the next: the filler writes the former.
  EXPECT_EQ(LibraryPosition(3, 0.5), 6);
  EXPECT_EQ(LibraryPosition(3, -0.5), 6);
  EXPECT_EQ(LibraryPosition(0, 1.0), 0);
  EXPECT_EQ(LibraryPosition(5, 0.0), kNLongPositions);
}

namespace {
// A record in region 1 (mid-point x ≥ 0, y < 0), energy bin 2, axis z component 0.45, three planes.
QWShower Record()
{
  rb::Prong prong;
  prong.SetStart(TVector3(10, -50, 100));
  prong.SetDir(TVector3(0, std::sqrt(1 - 0.45 * 0.45), 0.45));
  QWShower rec(prong, 0, 40);
  rec.SetStop(TVector3(10, -20, 120));
  rec.SetEnergy(1.0);
  rec.SetWindowSize(3);
  for (unsigned int q = 0; q < 3; ++q) rec.SetPlaneDedx(q, 0.01 * (q + 1));
  for (int t = 0; t < kNTransBands; ++t) rec.SetCellTransDedx(t, t < 2 ? 0.004 : -1);
  return rec;
}
}  // namespace

TEST(DedxLibraryFiller, FillsPositionsRegionEnergyAndBands)
{
  DedxLibraryFiller filler;
  filler.Fill(Record());
  EXPECT_EQ(filler.NFilled(), 1);
  // Planes 0, 1, 2 at positions 0, 2, 4 of region 1, energy bin 2.
  for (int l : {0, 2, 4}) EXPECT_EQ(filler.Plane(1, 2, l).GetEntries(), 1) << l;
  for (int l : {1, 3, 5}) EXPECT_EQ(filler.Plane(1, 2, l).GetEntries(), 0) << l;
  EXPECT_EQ(filler.Plane(0, 2, 0).GetEntries(), 0);
  EXPECT_EQ(filler.Plane(1, 1, 0).GetEntries(), 0);
  EXPECT_EQ(filler.Plane(1, 2, 2).GetMaximumBin(), 1 + int(0.02 / 0.0005));  // 200 bins over [0, 0.1]
  // Bands below -0.5 are not filled.
  EXPECT_EQ(filler.Trans(1, 2, 0).GetEntries(), 1);
  EXPECT_EQ(filler.Trans(1, 2, 1).GetEntries(), 1);
  EXPECT_EQ(filler.Trans(1, 2, 2).GetEntries(), 0);
  // A nearly transverse axis puts every plane but the first beyond the library.
  QWShower flat = Record();
  flat.SetDir(TVector3(1, 0, 1e-8));
  DedxLibraryFiller f2;
  f2.Fill(flat);
  double total = 0;
  for (int l = 0; l < kNLongPositions; ++l) total += f2.Plane(1, 2, l).GetEntries();
  EXPECT_EQ(total, 1);
}

TEST(DedxLibraryFiller, WrittenFilesLoadInTheBuilderAndAdd)
{
  const std::string dir = testing::TempDir() + "dedx_filler_" + std::to_string(::getpid()) + "/";
  fs::create_directories(dir);
  DedxLibraryFiller filler;
  filler.Fill(Record());
  for (int h = 0; h < 12; ++h)
    if (h != kHadron) filler.Write(dir + DedxLibraryFile(h));

  ShowerLibrary lib;
  testing::internal::CaptureStdout();
  lib.LoadDedxHistograms(2, dir);
  testing::internal::GetCapturedStdout();
  ASSERT_TRUE(lib.HasDedx());
  const TH1D* h = lib.PlaneDedx(0, 1, 2, 4);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->GetEntries(), 1);
  EXPECT_EQ(h->GetNbinsX(), 200);
  // The lookup at the filled value: peak density 200 bins / 1 entry (Interpolate at a bin centre).
  EXPECT_NEAR(LibraryProb(h, h->GetBinCenter(1 + int(0.03 / 0.0005))), 200, 1e-9);
  EXPECT_EQ(LibraryProb(lib.PlaneDedx(0, 0, 0, 0), 0.01), 0);

  // Adding a file doubles its entries; a missing file is named.
  DedxLibraryFiller sum;
  sum.Fill(Record());
  sum.Add(dir + DedxLibraryFile(0));
  EXPECT_EQ(sum.Plane(1, 2, 4).GetEntries(), 2);
  EXPECT_EQ(sum.NFilled(), 2);
  try {
    sum.Add(dir + "absent.root");
    ADD_FAILURE() << "no exception";
  } catch (const cet::exception& e) {
    EXPECT_EQ(e.category(), "FileNotOpen");
    EXPECT_NE(std::string(e.what()).find(dir + "absent.root"), std::string::npos);
  }
  fs::remove_all(dir);
}

TEST(NetworkVariables, NamedValuesFeedEveryLayout)
{
  QWShower rec = Record();
  for (int hyp = 0; hyp < kNHypotheses; ++hyp) {
    rec.SetDedxLongLL(-1.0 - 0.1 * hyp, hyp);
    rec.SetDedxTransLL(-2.0 - 0.01 * hyp, hyp);
  }
  rec.SetGap(3);
  rec.SetPi0Mgg(0.12);
  rec.SetVtxGeV(0.4);
  rec.SetSliceEtot(2.0);
  rec.SetNueEnergy(2.5);
  rec.SetTheta(0.5);
  const NetworkVariables v = ComputeNetworkVariables(rec);
  EXPECT_STREQ(NetworkVariables::kNames[NetworkVariables::length], "length");
  EXPECT_NEAR(v[NetworkVariables::egLLL], 0.1, 1e-12);  // best electron 0 against the photon
  EXPECT_NEAR(v[NetworkVariables::epiLLT], 0.07, 1e-12);
  EXPECT_DOUBLE_EQ(v[NetworkVariables::shE], 0.5);
  EXPECT_DOUBLE_EQ(v[NetworkVariables::costheta], std::cos(0.5));
  EXPECT_DOUBLE_EQ(v[NetworkVariables::length], 40);
  // Every layout's inputs are these values in the layout's order.
  const auto in = NetworkInputs(2, rec);
  ASSERT_EQ(in.size(), 18u);
  EXPECT_DOUBLE_EQ(in[12], v[NetworkVariables::pi0mass]);
  EXPECT_DOUBLE_EQ(in[15], v[NetworkVariables::gap]);
  EXPECT_DOUBLE_EQ(in[17], v[NetworkVariables::nuE]);
}
