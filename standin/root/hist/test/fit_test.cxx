// Fits as the callers use them: a beam-profile Gaussian with offset on a graph, a restricted
// Gaussian on a histogram, a Landau over a histogram's full range, and a straight line with a
// fixed slope on a graph with errors; plus the status codes and the global function list.
#include <gtest/gtest.h>

#include <gsl/gsl_randist.h>
#include <gsl/gsl_rng.h>
#include <gsl/gsl_sf_gamma.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "TF1.h"
#include "TGraphErrors.h"
#include "TH1D.h"
#include "TH1F.h"
#include "TList.h"
#include "TMath.h"
#include "TROOT.h"

namespace {

class FitTest : public ::testing::Test {
 protected:
  void SetUp() override { TH1::AddDirectory(kFALSE); }
  void TearDown() override { TH1::AddDirectory(kTRUE); }
};

// The 48-wire profile fit: x = (k − 24.5)·0.5 mm, values with the minimum subtracted.
struct ProfileFit {
  Int_t status;
  Double_t sigma;
};

ProfileFit FitWireProfile(const std::vector<double>& values) {
  TGraph g(48);
  for (int k = 1; k <= 48; ++k) g.SetPoint(k - 1, (k - 24.5) * 0.5, values[static_cast<size_t>(k - 1)]);
  double minimum = 1e6;
  for (int i = 0; i < g.GetN(); ++i) minimum = std::min(minimum, g.GetY()[i]);
  double qtot = 0, sx = 0;
  for (int i = 0; i < g.GetN(); ++i) {
    g.GetY()[i] -= minimum;
    qtot += g.GetY()[i];
    sx += g.GetY()[i] * g.GetX()[i];
  }
  const double mean = qtot != 0 ? sx / qtot : 0;
  double s2 = 0;
  for (int i = 0; i < g.GetN(); ++i) s2 += g.GetY()[i] * (g.GetX()[i] - mean) * (g.GetX()[i] - mean);
  const double spread = qtot != 0 && s2 / qtot > 0 ? std::sqrt(s2 / qtot) : 0;
  TF1 f("gausF", "[3]+([0]*exp((-1*(x-[1])*(x-[1]))/(2*[2]*[2]))/(sqrt(2*3.142)*[2]))", -12, 12);
  f.SetParNames("Area", "Mean", "Sigma", "Offset");
  f.SetParameters(qtot, mean, spread / 2, -3);
  const Int_t status = g.Fit(&f, "q", "", -12, 12);
  return {status, f.GetParameter(2)};
}

TEST_F(FitTest, BeamProfileGaussianWithOffset) {
  const double area = 5000, mu = 1.3, sigma = 1.7, pedestal = 4;
  std::mt19937 rng(11);
  std::normal_distribution<double> noise(0, 0.5);
  std::vector<double> values;
  for (int k = 1; k <= 48; ++k) {
    const double x = (k - 24.5) * 0.5;
    values.push_back(pedestal + area * std::exp(-0.5 * (x - mu) * (x - mu) / (sigma * sigma)) /
                                    (std::sqrt(2 * 3.142) * sigma) +
                     noise(rng));
  }
  const ProfileFit fit = FitWireProfile(values);
  EXPECT_EQ(fit.status, 0);
  EXPECT_NEAR(fit.sigma, sigma, 0.01 * sigma);
}

TEST_F(FitTest, FlatProfileDoesNotConverge) {
  // After the minimum is subtracted every wire is 0: nothing determines mean and width.
  const ProfileFit fit = FitWireProfile(std::vector<double>(48, 7.0));
  EXPECT_NE(fit.status, 0);
}

TEST_F(FitTest, RestrictedGaussianOnAHistogram) {
  const int n = 20000;
  const double mu = 3.0, sigma = 0.8;
  TH1D h("h", "h", 200, -10, 10);
  std::mt19937 rng(5);
  std::normal_distribution<double> gauss(mu, sigma);
  for (int i = 0; i < n; ++i) h.Fill(gauss(rng));
  TF1 f("fitfunction", "[0]*TMath::Gaus(x,[1],[2])", mu - 3 * sigma, mu + 3 * sigma);
  f.SetParameters(h.GetMaximum(), h.GetMean(), h.GetRMS());
  testing::internal::CaptureStdout();
  const Int_t status = h.Fit(&f, "RQ");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // quiet
  EXPECT_EQ(status, 0);
  EXPECT_NEAR(f.GetParameter(1), mu, 0.03);
  EXPECT_NEAR(f.GetParameter(2), sigma, 0.03);
  // Error on the mean ≈ σ/√N (the ±3σ window holds 99.7 % of the entries).
  EXPECT_NEAR(f.GetParError(1), sigma / std::sqrt(n), 0.1 * sigma / std::sqrt(n));
  EXPECT_EQ(f.GetNumberFitPoints() + 0, f.GetNDF() + 3);
  EXPECT_GT(f.GetProb(), 0.001);
}

TEST_F(FitTest, LandauOverTheFullHistogramRange) {
  gsl_rng* rng = gsl_rng_alloc(gsl_rng_mt19937);
  gsl_rng_set(rng, 3);
  TH1F h("occupancy", "occupancy", 100, -5, 5);
  const double mpv = -2.0, width = 0.3;
  for (int i = 0; i < 20000; ++i) h.Fill(mpv + width * gsl_ran_landau(rng));
  for (int i = 0; i < 500; ++i) h.Fill(-6);  // below the axis: never in the fit
  gsl_rng_free(rng);
  TF1 f1("f1", "landau", 0, 1);  // its own range is not used without "R"
  testing::internal::CaptureStdout();
  const Int_t status = h.Fit(&f1, "");
  const std::string summary = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 0);
  EXPECT_NE(summary.find("Chi2"), std::string::npos);
  EXPECT_NE(summary.find("MPV"), std::string::npos);
  EXPECT_NEAR(f1.GetParameter(1), mpv, 0.02);
  EXPECT_NEAR(f1.GetParameter(2), width, 0.02);
  EXPECT_EQ(f1.GetNDF(), f1.GetNumberFitPoints() - 3);
}

TEST_F(FitTest, PredefinedGaussianStartsFromTheDataUnlessB) {
  TH1D h("h", "h", 100, -5, 5);
  std::mt19937 rng(9);
  std::normal_distribution<double> gauss(0.7, 1.1);
  for (int i = 0; i < 5000; ++i) h.Fill(gauss(rng));
  TF1 g("g", "gaus", -5, 5);
  g.SetParameters(1, 100, -50);  // far off: replaced by the estimates
  ASSERT_EQ(static_cast<int>(h.Fit(&g, "Q")), 0);
  EXPECT_NEAR(g.GetParameter(1), 0.7, 0.05);
  EXPECT_NEAR(g.GetParameter(2), 1.1, 0.05);
  EXPECT_NEAR(g.GetParameter(0), 5000 * 0.1 / (std::sqrt(2 * M_PI) * 1.1), 10);
  TF1 fixedWidth("fixedWidth", "gaus", -5, 5);
  fixedWidth.FixParameter(2, 1.5);
  ASSERT_EQ(static_cast<int>(h.Fit(&fixedWidth, "Q")), 0);
  EXPECT_EQ(fixedWidth.GetParameter(2), 1.5);  // estimates leave fixed parameters alone
  TF1 kept("kept", "gaus", -5, 5);
  kept.SetParameters(200, 0.5, 1);
  kept.FixParameter(1, 0.5);
  ASSERT_EQ(static_cast<int>(h.Fit(&kept, "BQ")), 0);
  EXPECT_EQ(kept.GetParameter(1), 0.5);  // fixed and kept
  EXPECT_EQ(kept.GetNDF(), kept.GetNumberFitPoints() - 2);
}

TEST_F(FitTest, FixedSlopeLineOnAGraphWithErrors) {
  const double slope = 2.5;
  std::vector<double> x, y, ey;
  for (int i = 0; i < 12; ++i) {
    x.push_back(10.0 * i);
    y.push_back(7 + slope * 10.0 * i + (i % 2 ? 0.3 : -0.2));
    ey.push_back(0.5 + 0.1 * i);
  }
  x.push_back(151);  // outside [-10, 150]
  y.push_back(1000);
  ey.push_back(1);
  TGraphErrors g(static_cast<Int_t>(x.size()), x.data(), y.data(), nullptr, ey.data());
  TF1 f("SlopeFit", "pol1", -10, 150);
  f.FixParameter(1, slope);
  ASSERT_EQ(static_cast<int>(g.Fit(&f, "BRQ")), 0);
  double sw = 0, swr = 0, chi2 = 0;
  for (int i = 0; i < 12; ++i) {
    const double w = 1 / (ey[i] * ey[i]);
    sw += w;
    swr += w * (y[i] - slope * x[i]);
  }
  const double p0 = swr / sw;
  for (int i = 0; i < 12; ++i) chi2 += std::pow((y[i] - p0 - slope * x[i]) / ey[i], 2);
  EXPECT_NEAR(f.GetParameter(0), p0, 1e-9);
  EXPECT_EQ(f.GetParameter(1), slope);
  EXPECT_NEAR(f.GetParError(0), 1 / std::sqrt(sw), 1e-9);
  EXPECT_EQ(f.GetParError(1), 0);
  EXPECT_NEAR(f.GetChisquare(), chi2, 1e-9);
  EXPECT_EQ(f.GetNDF(), 11);  // 12 points, one free parameter
  EXPECT_NEAR(f.GetProb(), gsl_sf_gamma_inc_Q(11 / 2.0, chi2 / 2), 1e-12);

  // Dropping points and refitting, as the outlier loop does.
  EXPECT_EQ(g.RemovePoint(3), 3);
  ASSERT_EQ(static_cast<int>(g.Fit(&f, "BRQ")), 0);
  EXPECT_EQ(f.GetNumberFitPoints(), 11);
}

TEST_F(FitTest, GraphWithoutErrorsScalesParameterErrors) {
  // y = 1 + 2x ± 0.1 alternating: the errors come from the scatter, not from unit weights.
  TGraph g;
  for (int i = 0; i < 10; ++i) g.SetPoint(i, i, 1 + 2 * i + (i % 2 ? 0.1 : -0.1));
  TF1 f("line", "pol1", 0, 10);
  ASSERT_EQ(static_cast<int>(g.Fit(&f, "Q")), 0);
  double sx = 0, sxx = 0;
  for (int i = 0; i < 10; ++i) {
    sx += i;
    sxx += i * i;
  }
  const double det = 10 * sxx - sx * sx;
  const double scale = std::sqrt(f.GetChisquare() / 8);
  EXPECT_NEAR(f.GetParError(1), std::sqrt(10 / det) * scale, 1e-9);
  EXPECT_NEAR(f.GetParameter(1), 2, 0.05);
}

TEST_F(FitTest, StatusCodes) {
  TH1D empty("empty", "empty", 10, 0, 10);
  TF1 g("g1", "gaus", 0, 10);
  testing::internal::CaptureStderr();
  EXPECT_EQ(static_cast<int>(empty.Fit(&g, "Q")), -1);
  EXPECT_EQ(static_cast<int>(empty.Fit("no_such_function", "Q")), -1);
  EXPECT_EQ(static_cast<int>(empty.Fit(static_cast<TF1*>(nullptr), "Q")), -1);
  TF1 bad("bad", "x+*2", 0, 1);
  empty.Fill(1);
  EXPECT_EQ(static_cast<int>(empty.Fit(&bad, "Q")), -1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Fit data is empty"), std::string::npos);
  EXPECT_NE(err.find("Unknown function: no_such_function"), std::string::npos);
}

TEST_F(FitTest, FitByNameUsesTheGlobalListAndPredefinedFunctions) {
  TH1D h("h", "h", 50, 0, 10);
  for (int i = 0; i < 50; ++i) h.SetBinContent(i + 1, 3 + 0.5 * h.GetBinCenter(i + 1));
  for (int i = 1; i <= 50; ++i) h.SetBinError(i, 0.1);
  ASSERT_EQ(static_cast<int>(h.Fit("pol1", "Q")), 0);
  auto* pol1 = dynamic_cast<TF1*>(gROOT->GetFunction("pol1"));
  ASSERT_NE(pol1, nullptr);
  EXPECT_NEAR(pol1->GetParameter(0), 3, 1e-9);
  EXPECT_NEAR(pol1->GetParameter(1), 0.5, 1e-9);
  EXPECT_EQ(h.GetListOfFunctions()->GetSize(), 0);  // fitted functions are not attached

  {
    TF1 mine("mine", "[0]+[1]*x", 0, 10);
    ASSERT_EQ(static_cast<int>(h.Fit("mine", "Q")), 0);
    EXPECT_NEAR(mine.GetParameter(1), 0.5, 1e-6);
    TF1 replacement("mine", "[0]", 0, 10);  // same name replaces it in the list
    EXPECT_EQ(gROOT->GetFunction("mine"), &replacement);
  }
  EXPECT_EQ(gROOT->GetFunction("mine"), nullptr);  // destroyed functions leave the list
}

struct Model {
  double fScale = 2;
  Double_t Eval(Double_t* x, Double_t* p) { return fScale * p[0] * x[0]; }
};
Double_t Square(Double_t* x, Double_t* p) { return p[0] * x[0] * x[0]; }

TEST(TF1Test, CodeFunctionsAndParameters) {
  Model model;
  TF1 el("el", &model, &Model::Eval, 0, 500, 1);
  el.SetParName(0, "energy_scale");
  el.SetParameter(0, 1);
  EXPECT_DOUBLE_EQ(el.Eval(3), 6);
  EXPECT_DOUBLE_EQ(el.GetParameter("energy_scale"), 1);
  TF1 old("old", &model, &Model::Eval, 0, 500, 1, "Model", "Eval");
  old.SetParameter(0, 2);
  EXPECT_DOUBLE_EQ(old(1.5), 6);
  TF1 sq("sq", Square, 0, 1, 1);
  sq.SetParameter(0, 3);
  EXPECT_DOUBLE_EQ(sq.Eval(2), 12);
  TF1 lambda("lam", [](Double_t* x, Double_t* p) { return x[0] + p[0] + p[1]; }, 0, 1, 2);
  lambda.SetParameters(1, 2);
  EXPECT_DOUBLE_EQ(lambda.Eval(1), 4);

  TF1 p5("p5", "pol5", -1, 1);
  p5.SetParameters(1, 1, 1, 1, 1, 1);
  EXPECT_DOUBLE_EQ(p5.Eval(2), 63);
  testing::internal::CaptureStderr();
  EXPECT_EQ(p5.EvalPar(nullptr), 0);  // a formula of x needs x
  EXPECT_NE(testing::internal::GetCapturedStderr().find("uses variables"), std::string::npos);
  TF1 copy(p5);
  p5.SetParameter(0, 100);
  EXPECT_DOUBLE_EQ(copy.Eval(0), 1);
  EXPECT_EQ(gROOT->GetFunction("p5"), &p5);  // the copy is not registered
}

}  // namespace
