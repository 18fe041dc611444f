// The energy-loss toolbox: the shipped table against the formula it was written from, the
// interpolation rule, the density correction's branches, the distance table, the threshold
// polynomial's indicators and clamp, and each failed precondition with its quoted condition.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Calibration/func/BetheBloch.h"
#include "Calibration/func/EnergyLossVsDistance.h"
#include "Calibration/func/MEUFit.h"
#include "Calibration/func/ThresholdCorrMap.h"
#include "TF1.h"
#include "TFile.h"
#include "TGraph.h"
#include "TH1D.h"
#include "TRandom3.h"
#include "TTree.h"
#include "cetlib_except/exception.h"

namespace {

namespace fs = std::filesystem;

std::string Message(const std::function<void()>& f)
{
  try {
    f();
  } catch (const cet::exception& e) {
    return e.what();
  }
  return "";
}

fs::path TempFile(const std::string& name)
{
  return fs::temp_directory_path() / ("energyloss_" + std::to_string(::getpid()) + "_" + name);
}

TEST(BetheBloch, TableEqualsTheFormulaAtTabulatedEnergies)
{
  const calib::BetheBlochTables tab;  // the shipped file, through FW_SEARCH_PATH
  const calib::BetheBlochAnalytic ana;
  ASSERT_EQ(tab.fT_pts.size(), 201u) << "header and comment lines skipped";
  EXPECT_DOUBLE_EQ(tab.fT_pts.front().T, 1);
  EXPECT_NEAR(tab.fT_pts.back().T, 1e5, 1e-6);
  for (const auto& p : tab.fT_pts) {
    EXPECT_NEAR(tab.dEdx(p.T), p.dEdx, 1e-12 * p.dEdx) << p.T;
    EXPECT_NEAR(p.dEdx, ana.dEdx(p.T), 1e-5 * p.dEdx) << p.T;
  }
  // Minimum ionisation near 2 MeV cm^2/g in polyethylene, the table's minimum close to the formula's.
  EXPECT_NEAR(ana.MIP(), 2.08, 0.05);
  EXPECT_NEAR(tab.MIP(), ana.MIP(), 0.002);
  // The tables class has no most probable value: its graph is flat at 0.
  std::unique_ptr<TGraph> g(tab.GetMPVGraph(1.05, 4));
  ASSERT_GT(g->GetN(), 200);
  for (int i = 0; i < g->GetN(); ++i) EXPECT_EQ(g->GetY()[i], 0);
  std::unique_ptr<TGraph> d(ana.GetdEdxGraph(2));
  EXPECT_DOUBLE_EQ(d->GetX()[0], 1);
  EXPECT_LT(d->GetX()[d->GetN() - 1], 1e5);
  EXPECT_NEAR(d->GetY()[10], 2 * ana.dEdx(d->GetX()[10]), 1e-9);
}

TEST(BetheBloch, InterpolationAndExtrapolation)
{
  const fs::path path = TempFile("table.dat");
  {
    std::ofstream f(path);
    f << "header line\n# 1 2 3 comment with numbers\n"
      << "10 0 0 0 0 0 0 4 0 0 0\n"
      << "20 0 0 0 0 0 0 2 0 0 0\n"
      << "30 0 0 0 0 0 0 3 0 0 0 trailing text\n";
  }
  const calib::BetheBlochTables t(calib::kPolyethylene, path.string());
  fs::remove(path);
  ASSERT_EQ(t.fT_pts.size(), 3u);
  struct Case {
    double T, expected;
    const char* what;
  } cases[] = {{10, 4, "first row"},          {15, 3, "between rows"},   {20, 2, "tabulated"},
               {5, 5, "below: first segment"}, {40, 4, "above: last segment"}, {25, 2.5, "rising segment"}};
  for (const Case& c : cases) EXPECT_NEAR(t.dEdx(c.T), c.expected, 1e-12) << c.what;
  EXPECT_DOUBLE_EQ(t.MIP(), 2);
}

TEST(BetheBloch, DensityCorrection)
{
  const calib::BetheBlochAnalytic bb;
  EXPECT_EQ(bb.Delta(std::pow(10, 0.1488)), 0) << "just below x0";
  EXPECT_EQ(bb.Delta(1), 0);
  const double high = std::pow(10, 3.0);
  EXPECT_NEAR(bb.Delta(high), 4.605170185988092 * 3 - 3.0563, 1e-12) << "above x1: no power term";
  const double mid = std::pow(10, 1.0);
  EXPECT_NEAR(bb.Delta(mid), 4.605170185988092 - 3.0563 + 0.1211 * std::pow(2.5296 - 1, 3.4292), 1e-12);
  double beta, gamma;
  bb.BetaGamma(105658367, beta, gamma);
  EXPECT_DOUBLE_EQ(gamma, 2);
  EXPECT_NEAR(beta, std::sqrt(0.75), 1e-15);
  // Landau most probable loss is below the mean for a thin layer.
  EXPECT_GT(bb.MPV(1000, 4, 1.05), 0);
  EXPECT_LT(bb.MPV(1000, 4, 1.05), bb.dEdx(1000) * 4 * 1.05);
}

TEST(EnergyLossVsDistance, TableAndLookup)
{
  const calib::BetheBlochAnalytic bb;
  const calib::EnergyLossVsDistance el(bb, 1.05, 1.05);
  ASSERT_GE(el.fX_pts.size(), 10000000u);
  ASSERT_LE(el.fX_pts.size(), 10000001u);
  EXPECT_EQ(el.fX_pts[0].x, 0);
  EXPECT_NEAR(el.fX_pts[0].dEdx, 1.05 * bb.dEdx(2), 1e-12);
  const double T1 = 2 + 0.1 * bb.dEdx(2) * 1.05;
  EXPECT_NEAR(el.fX_pts[1].x, 0.1, 1e-15);
  EXPECT_NEAR(el.fX_pts[1].dEdx, 1.05 * bb.dEdx(T1), 1e-12);
  EXPECT_NEAR(el.GetEnergyLoss(0.05), 0.5 * (el.fX_pts[0].dEdx + el.fX_pts[1].dEdx), 1e-12);
  // Far from the stop the loss approaches minimum ionisation times the density.
  EXPECT_NEAR(el.GetEnergyLoss(300), 1.05 * 2.1, 0.15);
  EXPECT_GT(el.GetEnergyLoss(1), el.GetEnergyLoss(100)) << "Bragg rise near the stop";
  std::unique_ptr<TF1> f(el.GetTF1());
  EXPECT_STREQ(f->GetName(), "el");
  EXPECT_EQ(f->GetXmin(), 0);
  EXPECT_EQ(f->GetXmax(), 500);
  EXPECT_EQ(f->GetParNumber("energy_scale"), 0);
  EXPECT_EQ(f->GetParameter(0), 1);
  f->SetParameter(0, 2);
  EXPECT_NEAR(f->Eval(50), 2 * el.GetEnergyLoss(50), 1e-12);
  std::unique_ptr<TGraph> g(el.GetEnergyLossGraph());
  EXPECT_NEAR(g->GetX()[0], 0.1, 1e-15);
  EXPECT_LT(g->GetX()[g->GetN() - 1], 10000);
}

void WriteTerms(const fs::path& path, const std::vector<std::array<double, 8>>& terms)
{
  TFile file(path.c_str(), "RECREATE");
  auto* tree = new TTree("tree", "t");  // owned by the file
  int v[7];
  double coeff;
  const char* names[] = {"view", "wpow", "cellpow", "modpow", "startpow", "midpow", "endpow"};
  for (int i = 0; i < 7; ++i) tree->Branch(names[i], &v[i], (std::string(names[i]) + "/I").c_str());
  tree->Branch("coeff", &coeff, "coeff/D");
  for (const auto& t : terms) {
    for (int i = 0; i < 7; ++i) v[i] = int(t[i]);
    coeff = t[7];
    tree->Fill();
  }
  tree->Write();
  file.Close();
}

TEST(ThresholdCorrMap, Polynomial)
{
  const fs::path path = TempFile("terms.root");
  //            view wpow cellpow modpow startpow midpow endpow coeff
  WriteTerms(path, {{0, 0, 0, 0, 0, 0, 0, 1.5},
                    {0, 1, 0, 0, 0, 0, 0, 2},
                    {0, 0, 0, 0, 1, 0, 0, 10},
                    {0, 0, 0, 0, 0, 1, 0, 100},
                    {0, 0, 0, 0, 0, 0, 1, 1000},
                    {1, 0, 1, 1, 0, 0, 0, 1}});
  const calib::ThresholdCorrMap m(onyxdaq::cnv::kFARDET, path.string());
  fs::remove(path);
  struct Case {
    geo::View_t view;
    int cell;
    double w, expected;
    const char* what;
  } cases[] = {
      {geo::kX, 5, 0, 1.5, "constant term for every cell"},
      {geo::kX, 5, 500, 1.5 + 1, "w in metres"},
      {geo::kX, 5, 1000, 1.5 + 2 * 0.765, "w clamped to 765"},
      {geo::kX, 5, -1000, 1.5 - 2 * 0.765, "w clamped to -765"},
      {geo::kX, 0, 0, 11.5, "cell 0 starts a module"},
      {geo::kX, 32, 0, 11.5, "cell 32 starts a module"},
      {geo::kX, 31, 0, 1001.5, "cell 31 ends a module"},
      {geo::kX, 15, 0, 101.5, "cell 15 mid-module"},
      {geo::kX, 48, 0, 101.5, "cell 48 mid-module"},
      {geo::kY, 40, 0, 0.04 * 8, "cell / 1000 times cell modulo 32"},
  };
  for (const Case& c : cases) EXPECT_NEAR(m.ThresholdCorrAt(c.view, c.cell, c.w), c.expected, 1e-12) << c.what;
  EXPECT_NE(Message([&] { m.ThresholdCorrAt(geo::kXorY, 1, 0); }).find("neither X nor Y"), std::string::npos);
}

TEST(ThresholdCorrMap, ShippedFilesLoad)
{
  for (auto det : {onyxdaq::cnv::kNEARDET, onyxdaq::cnv::kFARDET}) {
    const calib::ThresholdCorrMap m(det);
    EXPECT_FALSE(m.fCoeffs[0].empty());
    EXPECT_FALSE(m.fCoeffs[1].empty());
    EXPECT_NEAR(m.ThresholdCorrAt(geo::kX, 100, 0), 1, 0.05);
  }
}

TEST(EnergyLossFailures, EachConditionIsQuoted)
{
  const fs::path notRoot = TempFile("notroot.root"), badView = TempFile("badview.root");
  std::ofstream(notRoot) << "not a ROOT file\n";
  WriteTerms(badView, {{0, 0, 0, 0, 0, 0, 0, 1}, {2, 0, 0, 0, 0, 0, 0, 1}});
  struct Case {
    std::function<void()> f;
    const char* expected;
  } cases[] = {
      {[] { calib::BetheBlochTables(calib::Material(1)); }, "Unknown material"},
      {[] { calib::BetheBlochTables(calib::kPolyethylene, "/nonexistent/muonloss_221.dat"); }, "Assertion `f' failed"},
      {[] { calib::BetheBlochAnalytic(calib::Material(1)); }, "Unkown material"},
      {[] { calib::ThresholdCorrMap(onyxdaq::cnv::kROZI); }, "Unhandled detector"},
      {[] { calib::ThresholdCorrMap(onyxdaq::cnv::kFARDET, ""); }, "Assertion `!fname.empty()' failed"},
      {[&] { calib::ThresholdCorrMap(onyxdaq::cnv::kFARDET, notRoot.string()); }, "!corrFile.IsZombie()"},
      {[&] { calib::ThresholdCorrMap(onyxdaq::cnv::kFARDET, badView.string()); }, "entry 1 has view 2"},
  };
  for (const Case& c : cases) EXPECT_NE(Message(c.f).find(c.expected), std::string::npos) << c.expected;
  fs::remove(notRoot);
  fs::remove(badView);
}

TEST(fitMEU, PeakAndRangeStart)
{
  TRandom3 rnd(7);
  TH1D h("h", "", 200, 0, 200);
  for (int i = 0; i < 20000; ++i) h.Fill(rnd.Gaus(40, 8));
  double err = 0;
  const double meu = calib::fitMEU(&h, err, false);
  EXPECT_NEAR(meu, 40, 0.5);
  EXPECT_GT(err, 0);
  EXPECT_LT(err, 2);
  // A peak below 0.5 RMS: the range starts at 0 and the fit still finds the peak.
  TH1D low("low", "", 200, 0, 5);
  for (int i = 0; i < 20000; ++i) low.Fill(i % 4 == 0 ? rnd.Uniform(0, 5) : std::abs(rnd.Gaus(0.1, 0.3)));
  const double m2 = calib::fitMEU(&low, err, false);
  EXPECT_TRUE(std::isfinite(m2));
  EXPECT_LT(m2, 0.6);
}

}  // namespace
