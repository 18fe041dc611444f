// Pulse-shape timing: the fit on its own, the table index, the generated lookup files against
// fresh fits, and the files the table refuses.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>

#include "Calibrator/func/ADCShapeFit.h"
#include "Calibrator/func/TableLoad.h"
#include "TFile.h"
#include "TTree.h"
#include "cetlib_except/exception.h"

namespace {

using Table = calib::ADCShapeFitTable;
constexpr double kFarRise = 380.0 / 500, kFarFall = 7000.0 / 500;

const Table& FarTable()
{
  static const std::unique_ptr<Table> t =
    std::make_unique<Table>(calib::detail::FindOnSearchPath("Calibrator/shape_lookup_fd.root"), false, false);
  return *t;
}

std::string Refusal(const std::string& file, bool isND)
{
  try {
    auto t = std::make_unique<Table>(file, isND, false);  // too large for the stack
  }
  catch (const cet::exception& e) {
    return e.what();
  }
  return "";
}

std::string TempFile(const char* name) { return "/tmp/calib_shape_test_" + std::to_string(::getpid()) + name; }

}  // namespace

TEST(ShapeFit, PeakOfThePulseShape)
{
  // The closed form against a fine scan of s(t) = (1 - exp(-t/r)) exp(-t/f).
  for (auto [r, f] : {std::pair{kFarRise, kFarFall}, std::pair{140.0 / 125, 4500.0 / 125}}) {
    double best = 0;
    for (double t = 0; t < 20; t += 1e-4) best = std::max(best, (1 - std::exp(-t / r)) * std::exp(-t / f));
    EXPECT_NEAR(calib::PulsePeak(r, f), best, 1e-7);
  }
}

TEST(ShapeFit, FitCases)
{
  bool good = true;
  EXPECT_EQ(calib::ADCShapeFit(0, 0, 0, kFarRise, kFarFall, good), 64) << "all zeros: first offset, at the edge";
  EXPECT_FALSE(good);

  // A pulse whose best start is the last offset: rejected like the first.
  {
    const int16_t obs[4] = {0, -13, -19, 57};
    double best = 1e10;
    int bestOffset = -1;
    for (int o = 0; o < 256; ++o) {
      double e[4], b;
      if (calib::GetExpectations(o / 64.0 - 1, kFarRise, kFarFall, obs, e, b) < 0) continue;
      double chisq = 0;
      for (int t = 0; t < 4; ++t) chisq += (obs[t] - e[t]) * (obs[t] - e[t]);
      if (chisq < best) {
        best = chisq;
        bestOffset = o;
      }
    }
    ASSERT_EQ(bestOffset, 255);
    EXPECT_EQ(calib::ADCShapeFit(-13, -19, 57, kFarRise, kFarFall, good), 64);
    EXPECT_FALSE(good);
  }

  // Samples of a pulse that starts at a known offset are fitted back to it.
  for (int o : {40, 64, 100, 150}) {
    const double t0 = o / 64.0 - 1;
    int16_t s[4];
    for (int t = 0; t < 4; ++t)
      s[t] = int16_t(std::lround(t > t0 ? 300 * (1 - std::exp(-(t - t0) / kFarRise)) * std::exp(-(t - t0) / kFarFall) : 0));
    const int16_t base = s[0];
    const uint8_t fitted = calib::ADCShapeFit(s[1] - base, s[2] - base, s[3] - base, kFarRise, kFarFall, good);
    EXPECT_TRUE(good) << o;
    EXPECT_NEAR(fitted, o, 3) << o;
  }

  // GetExpectations: an exact pulse plus a baseline is fitted without residual.
  const double t0 = 0.25;
  double e[4], exps[4], base = 0;
  int16_t obs[4];
  for (int t = 0; t < 4; ++t) e[t] = t > t0 ? (1 - std::exp(-(t - t0) / kFarRise)) * std::exp(-(t - t0) / kFarFall) : 0;
  for (int t = 0; t < 4; ++t) obs[t] = int16_t(std::lround(1000 * e[t] - 7));
  const double norm = calib::GetExpectations(t0, kFarRise, kFarFall, obs, exps, base);
  EXPECT_NEAR(norm, 1000, 2);
  EXPECT_NEAR(base, -7, 1);
  for (int t = 0; t < 4; ++t) EXPECT_NEAR(exps[t], obs[t], 1) << t;
}

TEST(ShapeFit, IndexAndDomain)
{
  EXPECT_EQ(Table::Index(-10, -90, 0), 0);
  EXPECT_EQ(Table::Index(398, 408, 399), 8379999);
  EXPECT_EQ(Table::Index(-10, -89, 0), 1);
  EXPECT_EQ(Table::Index(-10, -89, 1), 1000) << "100 * (0 + 10) entries before adc3 = 1";
  struct Case {
    int adc1, adc2, adc3;
    bool inside;
  };
  const Case cases[] = {{-10, -90, 0, true},  {398, 408, 399, true}, {0, 400, 400, false}, {50, 60, 50, false},
                        {10, 110, 100, false}, {10, 9, 100, false},  {-11, 100, 100, false}};
  for (const Case& c : cases) EXPECT_EQ(Table::InDomain(c.adc1, c.adc2, c.adc3), c.inside) << c.adc1 << " " << c.adc2 << " " << c.adc3;
}

TEST(ShapeFitTable, LookupsAgreeWithFreshFits)
{
  const Table& t = FarTable();
  // A table fresh from the file has answered nothing yet.
  auto fresh = std::make_unique<Table>(calib::detail::FindOnSearchPath("Calibrator/shape_lookup_fd.root"), false, false);
  EXPECT_EQ(fresh->TableHitFraction(), 0);
  double peak = 0, base = 0;
  bool good = false;
  fresh->TNS(1000, 20, 60, 100, peak, good, base);
  EXPECT_EQ(fresh->TableHitFraction(), 1);

  // The running-check subset (adc3 and adc1 multiples of 20) and a random sample: the table's
  // time equals the time of a fresh fit.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> a3(0, 399);
  int checked = 0;
  for (int k = 0; k < 4000; ++k) {
    const int adc3 = a3(rng);
    const int adc1 = std::uniform_int_distribution<int>(-10, std::max(-10, adc3 - 1))(rng);
    const int adc2 = std::uniform_int_distribution<int>(adc3 - 90, adc3 + 9)(rng);
    if (!Table::InDomain(adc1, adc2, adc3)) continue;
    bool g1 = false, g2 = false;
    const uint8_t o = calib::ADCShapeFit(int16_t(adc1), int16_t(adc2), int16_t(adc3), kFarRise, kFarFall, g1);
    const double tns = t.TNS(0, int16_t(adc1), int16_t(adc2), int16_t(adc3), peak, g2, base);
    ASSERT_EQ(tns, (o / 64.0 - 1) * 500) << adc1 << " " << adc2 << " " << adc3;
    ASSERT_EQ(g1, g2);
    ++checked;
  }
  EXPECT_GT(checked, 3000);
  for (int adc3 = 0; adc3 < 400; adc3 += 20)
    for (int adc1 = 0; adc1 < adc3; adc1 += 20)
      for (int adc2 = adc3 - 90; adc2 < adc3 + 10; adc2 += 7) t.TNS(0, int16_t(adc1), int16_t(adc2), int16_t(adc3), peak, good, base);
}

TEST(ShapeFitTable, TimesHeightsAndMisses)
{
  auto t = std::make_unique<Table>(calib::detail::FindOnSearchPath("Calibrator/shape_lookup_fd.root"), false, false);
  double peak = 0, base = 0;
  bool good = false;
  // Outside the table domain: fitted afresh, counted as misses.
  struct Miss {
    int16_t adc1, adc2, adc3;
  };
  for (const Miss& m : {Miss{100, 410, 400}, Miss{50, 55, 50}, Miss{10, 110, 100}, Miss{10, 9, 100}, Miss{-11, 100, 100}}) {
    bool expectedGood = false;
    const uint8_t o = calib::ADCShapeFit(m.adc1, m.adc2, m.adc3, kFarRise, kFarFall, expectedGood);
    EXPECT_EQ(t->TNS(250, m.adc1, m.adc2, m.adc3, peak, good, base), 250 + (o / 64.0 - 1) * 500);
    EXPECT_EQ(good, expectedGood);
  }
  EXPECT_EQ(t->TableHitFraction(), 0);

  // All zeros: no time fits, the time is the reference sample's and the height adc3.
  EXPECT_EQ(t->TNS(1234, 0, 0, 0, peak, good, base), 1234);
  EXPECT_FALSE(good);
  EXPECT_EQ(peak, 0);

  // A good fit: the height is the fitted amplitude times the pulse peak.
  const double tns = t->TNS(0, 30, 80, 120, peak, good, base);
  ASSERT_TRUE(good);
  const int16_t obs[4] = {0, 30, 80, 120};
  double exps[4], b = 0;
  const double norm = calib::GetExpectations(tns / 500, kFarRise, kFarFall, obs, exps, b);
  EXPECT_DOUBLE_EQ(peak, norm * calib::PulsePeak(0.76, 14));
  EXPECT_DOUBLE_EQ(base, b);
  EXPECT_NEAR(t->TableHitFraction(), 1.0 / 7, 1e-12) << "six misses (all zeros lie outside too), one hit";
}

TEST(ShapeFitTable, RefusedFiles)
{
  EXPECT_NE(Refusal("/nonexistent/shape.root", false).find("\"!f.IsZombie()\""), std::string::npos);
  const std::string noTree = TempFile("notree.root");
  {
    TFile f(noTree.c_str(), "RECREATE");
    auto* t = new TTree("other", "");
    int x = 0;
    t->Branch("x", &x);
    t->Fill();
    t->Write();
  }
  const std::string text = Refusal(noTree, false);
  EXPECT_NE(text.find("\"tr\""), std::string::npos) << text;
  EXPECT_NE(text.find(noTree), std::string::npos) << text;
  const std::string shortFile = TempFile("short.root");
  {
    TFile f(shortFile.c_str(), "RECREATE");
    auto* t = new TTree("shape_lookup", "");
    UChar_t offset = 64;
    Bool_t good = false;
    t->Branch("offset", &offset);
    t->Branch("good", &good);
    for (int i = 0; i < 10; ++i) t->Fill();
    t->Write();
  }
  EXPECT_NE(Refusal(shortFile, false).find("\"N == kNumTableEntries\""), std::string::npos);
  std::remove(noTree.c_str());
  std::remove(shortFile.c_str());

  // The near-detector table in a far-detector calibrator.
  const std::string nd = calib::detail::FindOnSearchPath("Calibrator/shape_lookup_nd.root");
  const std::string wrong = Refusal(nd, false);
  EXPECT_NE(wrong.find(nd), std::string::npos) << wrong;
  EXPECT_NE(wrong.find("ADCShapeFit(adc1, adc2, adc3, riseTime, fallTime, goodTime) == offset"), std::string::npos);
  EXPECT_EQ(Refusal(nd, true), "");
}
