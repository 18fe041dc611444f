// Draws from a histogram follow its contents.
#include <gtest/gtest.h>

#include "CLHEP/Random/JamesRandom.h"
#include "Utilities/func/RandHisto.h"

#include <memory>

namespace {

// Bins of width 1 from 0: contents 0, 3, 1, -2 (the negative bin counts as empty).
struct FourBins {
  double c[4] = {0, 3, 1, -2};
  int GetNbinsX() const { return 4; }
  double GetBinContent(int i) const { return c[i - 1]; }
  double GetBinLowEdge(int i) const { return i - 1.0; }
  double GetBinWidth(int) const { return 1.0; }
};

TEST(RandHisto, DrawsFollowTheContents)
{
  CLHEP::HepJamesRandom engine(11);
  RandHisto r(engine);
  int counts[4] = {0, 0, 0, 0};
  const int n = 40000;
  for (int i = 0; i < n; ++i) {
    const double v = r.GetRandom(FourBins());
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 4);
    ++counts[static_cast<int>(v)];
  }
  EXPECT_EQ(counts[0], 0);
  EXPECT_EQ(counts[3], 0);
  EXPECT_NEAR(counts[1] / double(n), 0.75, 0.01);
  FourBins empty;
  empty.c[1] = empty.c[2] = 0;
  EXPECT_EQ(r.GetRandom(empty), 0);
}

}  // namespace

#include "TH1D.h"
#include "TH2D.h"
#include "TH3D.h"

namespace {

// One bin of each histogram holds 3, another 1, a third -2 (counts as empty); the draws must land
// in the first two in the ratio 3:1, uniformly inside, with unused coordinates 0.
struct PointCase {
  const char* name;
  int dim;
};

std::unique_ptr<TH1> MakeHist(int dim)
{
  std::unique_ptr<TH1> h;
  if (dim == 1) h = std::make_unique<TH1D>("h1", "", 4, 0., 4.);
  if (dim == 2) h = std::make_unique<TH2D>("h2", "", 4, 0., 4., 3, 10., 13.);
  if (dim == 3) h = std::make_unique<TH3D>("h3", "", 4, 0., 4., 3, 10., 13., 2, -2., 0.);
  h->SetDirectory(nullptr);
  return h;
}

TEST(RandHisto, PointsFollowTheContentsInEveryDimension)
{
  for (const PointCase& c : {PointCase{"TH1D", 1}, PointCase{"TH2D", 2}, PointCase{"TH3D", 3}}) {
    SCOPED_TRACE(c.name);
    auto h = MakeHist(c.dim);
    // bin (2, 3, 2) holds 3, bin (4, 1, 1) holds 1, bin (1, 1, 1) -2.
    const int hot = h->GetBin(2, c.dim >= 2 ? 3 : 0, c.dim >= 3 ? 2 : 0);
    const int cold = h->GetBin(4, c.dim >= 2 ? 1 : 0, c.dim >= 3 ? 1 : 0);
    const int negative = h->GetBin(1, c.dim >= 2 ? 1 : 0, c.dim >= 3 ? 1 : 0);
    h->SetBinContent(hot, 3);
    h->SetBinContent(cold, 1);
    h->SetBinContent(negative, -2);
    h->SetBinContent(0, 100);  // underflow is never drawn
    CLHEP::HepJamesRandom engine(5);
    RandHisto r(engine);
    int nHot = 0;
    const int n = 20000;
    double xSum = 0;
    for (int i = 0; i < n; ++i) {
      double x, y, z;
      r.GetRandom(h.get(), x, y, z);
      const int bin = h->FindFixBin(x, y, z);
      ASSERT_TRUE(bin == hot || bin == cold) << x << " " << y << " " << z;
      if (c.dim < 2) { EXPECT_EQ(y, 0); }
      if (c.dim < 3) { EXPECT_EQ(z, 0); }
      if (bin == hot) {
        ++nHot;
        xSum += x - 1;
      }
    }
    EXPECT_NEAR(nHot / double(n), 0.75, 0.01);
    EXPECT_NEAR(xSum / nHot, 0.5, 0.01);  // uniform inside the bin
  }
}

TEST(RandHisto, EmptyHistogramGivesLowEdgesWithoutDrawing)
{
  for (int dim : {1, 2, 3}) {
    SCOPED_TRACE(dim);
    auto h = MakeHist(dim);
    h->SetBinContent(h->GetBin(3, dim >= 2 ? 2 : 0, dim >= 3 ? 1 : 0), -4);
    CLHEP::HepJamesRandom engine(5), reference(5);
    RandHisto r(engine);
    double x = 9, y = 9, z = 9;
    r.GetRandom(h.get(), x, y, z);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, dim >= 2 ? 10 : 0);
    EXPECT_EQ(z, dim >= 3 ? -2 : 0);
    EXPECT_EQ(engine.flat(), reference.flat());  // nothing consumed
  }
}

TEST(RandHisto, OneDrawConsumesOnePlusDimensionNumbers)
{
  for (int dim : {1, 2, 3}) {
    SCOPED_TRACE(dim);
    auto h = MakeHist(dim);
    h->SetBinContent(h->GetBin(2, dim >= 2 ? 2 : 0, dim >= 3 ? 2 : 0), 1);
    CLHEP::HepJamesRandom engine(8), reference(8);
    RandHisto r(engine);
    double x, y, z;
    r.GetRandom(h.get(), x, y, z);
    for (int i = 0; i < 1 + dim; ++i) reference.flat();
    EXPECT_EQ(engine.flat(), reference.flat());
  }
}

}  // namespace
