// TMinuit's MIGRAD: Rosenbrock free and against a bound, starts on a limit, errors through the
// limit transform, many parameters, and repeated calls that continue where the last ended
// (an annealed two-arm vertex fit like the elastic-arms use).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "TMath.h"
#include "TMinuit.h"
#include "TRandom3.h"

namespace {

void Rosenbrock(Int_t&, Double_t*, Double_t& f, Double_t* p, Int_t) {
  f = 100 * (p[1] - p[0] * p[0]) * (p[1] - p[0] * p[0]) + (1 - p[0]) * (1 - p[0]);
}

void Parabola(Int_t&, Double_t*, Double_t& f, Double_t* p, Int_t) { f = (p[0] - 1) * (p[0] - 1) / 0.01; }

struct Recorder {
  static std::vector<Int_t>& Flags() {
    static std::vector<Int_t> flags;
    return flags;
  }
  static std::vector<double>& Points() {
    static std::vector<double> points;
    return points;
  }
  static double& Shift() {
    static double shift = 0;
    return shift;
  }
  static void Fcn(Int_t&, Double_t*, Double_t& f, Double_t* p, Int_t flag) {
    Flags().push_back(flag);
    Points().push_back(p[0]);
    f = (p[0] - Shift()) * (p[0] - Shift()) + (p[1] + Shift()) * (p[1] + Shift());
  }
};

struct Fit {
  double x, y, ex, ey;
};

Fit RunRosenbrock(double lo0, double hi0, double start0) {
  TMinuit minuit;
  minuit.SetPrintLevel(-99);
  minuit.SetFCN(Rosenbrock);
  Int_t ierflg = -1;
  minuit.mnparm(0, "x", start0, 0.1, lo0, hi0, ierflg);
  EXPECT_EQ(ierflg, 0);
  minuit.mnparm(1, "y", 1.0, 0.1, 0, 0, ierflg);
  minuit.mnmigr();
  Fit fit{};
  minuit.GetParameter(0, fit.x, fit.ex);
  minuit.GetParameter(1, fit.y, fit.ey);
  EXPECT_STREQ(minuit.GetStatus(), "CONVERGED");
  return fit;
}

}  // namespace

TEST(TMinuit, RosenbrockFreeAndBounded) {
  const Fit free = RunRosenbrock(0, 0, -1.2);
  // EDM < 1e-4 leaves room along the curved valley.
  EXPECT_NEAR(free.x, 1, 0.01);
  EXPECT_NEAR(free.y, 1, 0.02);
  // Errors are √(2·V_ii) of the inverse second-derivative matrix at the result, here known in
  // closed form (at (1,1) itself they would be 1 and √4.01).
  const double hxx = 1200 * free.x * free.x - 400 * free.y + 2, hxy = -400 * free.x, hyy = 200;
  const double det = hxx * hyy - hxy * hxy;
  EXPECT_NEAR(free.ex, std::sqrt(2 * hyy / det), 0.01);
  EXPECT_NEAR(free.ey, std::sqrt(2 * hxx / det), 0.02);

  // x ≤ 0.5 is active: the minimum moves to x = 0.5, y = 0.25.
  const Fit bounded = RunRosenbrock(-2, 0.5, -1.2);
  EXPECT_NEAR(bounded.x, 0.5, 2e-3);
  EXPECT_NEAR(bounded.y, 0.25, 2e-3);
}

TEST(TMinuit, StartOnOrBeyondALimitStillMoves) {
  struct Case {
    const char* what;
    double start, lo, hi;
  } cases[] = {{"on the upper limit", 3, 0, 3}, {"on the lower limit", 0, 0, 3}, {"beyond the upper limit", 7, 0, 3}};
  for (const Case& c : cases) {
    TMinuit minuit;
    minuit.SetPrintLevel(-99);
    minuit.SetFCN(Parabola);
    Int_t ierflg;
    minuit.mnparm(0, "x", c.start, 0.5, c.lo, c.hi, ierflg);
    double value, error;
    minuit.GetParameter(0, value, error);
    EXPECT_NEAR(value, std::clamp(c.start, c.lo, c.hi), 1e-12) << c.what;
    EXPECT_EQ(error, 0.5) << c.what;  // before MIGRAD: the declared step
    minuit.mnmigr();
    minuit.GetParameter(0, value, error);
    EXPECT_NEAR(value, 1, 1e-3) << c.what;
    EXPECT_NEAR(error, 0.1, 2e-3) << c.what;  // same as unbounded: the minimum is well inside
  }
}

TEST(TMinuit, DeclarationsAndTheirErrors) {
  TMinuit minuit(2);
  minuit.SetPrintLevel(-99);
  minuit.SetFCN(Rosenbrock);
  Int_t ierflg = 0;
  minuit.mnparm(-1, "bad", 0, 1, 0, 0, ierflg);
  EXPECT_EQ(ierflg, 1);
  minuit.mnparm(0, "x", 0, 1, 2, 1, ierflg);  // lo > hi
  EXPECT_EQ(ierflg, 1);
  minuit.mnparm(40, "far", 3, 0, 0, 0, ierflg);  // grows past the initial size; step 0: constant
  EXPECT_EQ(ierflg, 0);
  EXPECT_GE(minuit.GetMaxNumParams(), 41);
  double v, e;
  EXPECT_EQ(minuit.GetParameter(40, v, e), 0);
  EXPECT_EQ(v, 3);
  EXPECT_EQ(e, 0);
  EXPECT_EQ(minuit.GetParameter(7, v, e), -1);
  minuit.mnparm(0, "x", 0.5, 0.1, 0, 0, ierflg);
  minuit.mnparm(1, "y", 1, 0.1, 0, 0, ierflg);
  EXPECT_EQ(minuit.GetNumPars(), 3);
  EXPECT_EQ(minuit.GetNumFreePars(), 2);
  EXPECT_EQ(minuit.FixParameter(1), 0);
  EXPECT_EQ(minuit.Migrad(), 0);
  minuit.GetParameter(1, v, e);
  EXPECT_EQ(v, 1);  // fixed parameters never move
  EXPECT_EQ(e, 0);
  minuit.GetParameter(0, v, e);
  EXPECT_NEAR(v, 1, 1e-3);  // with y = 1 the best x is 1
  double fmin, fedm, errdef;
  Int_t npari, nparx, istat;
  minuit.mnstat(fmin, fedm, errdef, npari, nparx, istat);
  EXPECT_EQ(npari, 1);
  EXPECT_EQ(nparx, 3);
  EXPECT_LT(fedm, 1e-4);
  EXPECT_EQ(errdef, 1);
}

TEST(TMinuit, EachCallContinuesFromThePreviousResult) {
  Recorder::Flags().clear();
  Recorder::Points().clear();
  Recorder::Shift() = 1;
  TMinuit minuit;
  minuit.SetPrintLevel(-99);
  minuit.SetFCN(Recorder::Fcn);
  Int_t ierflg;
  minuit.mnparm(0, "a", 5, 1, 0, 0, ierflg);
  minuit.mnparm(1, "b", 5, 1, 0, 0, ierflg);
  minuit.mnmigr();
  double a1, ea;
  minuit.GetParameter(0, a1, ea);
  EXPECT_NEAR(a1, 1, 1e-3);
  ASSERT_FALSE(Recorder::Flags().empty());
  EXPECT_EQ(Recorder::Flags().front(), 1);
  EXPECT_EQ(Recorder::Flags().back(), 4);
  EXPECT_EQ(Recorder::Points().back(), a1);  // a stateful FCN is left at the result
  const size_t firstCallEnd = Recorder::Points().size();
  Recorder::Shift() = 2;  // the function changes between calls
  minuit.mnmigr();
  EXPECT_EQ(Recorder::Points()[firstCallEnd], a1);  // the second call starts at the first's end
  double a2, b2, eb;
  minuit.GetParameter(0, a2, ea);
  minuit.GetParameter(1, b2, eb);
  EXPECT_NEAR(a2, 2, 1e-3);
  EXPECT_NEAR(b2, -2, 1e-3);
  Int_t flag3 = 0;
  Double_t three = 3;
  minuit.mnexcm("CALL FCN", &three, 1, flag3);
  EXPECT_EQ(Recorder::Flags().back(), 3);
  minuit.mnexcm("NO SUCH COMMAND", nullptr, 0, flag3);
  EXPECT_EQ(flag3, 3);
}

namespace {
// 43 coupled parameters: a chain of quadratic wells with neighbour couplings.
void Chain(Int_t&, Double_t*, Double_t& f, Double_t* p, Int_t) {
  f = 0;
  for (int i = 0; i < 43; ++i) f += (p[i] - 0.1 * i) * (p[i] - 0.1 * i) / (0.5 + 0.01 * i);
  for (int i = 0; i + 1 < 43; ++i) f += 0.3 * (p[i] - p[i + 1]) * (p[i] - p[i + 1]);
}
}  // namespace

TEST(TMinuit, FortyThreeParametersConvergeWithinTheCallLimit) {
  TMinuit minuit;
  minuit.SetPrintLevel(-99);
  minuit.SetFCN(Chain);
  Int_t ierflg;
  for (int i = 0; i < 43; ++i) minuit.mnparm(i, Form("p%d", i), 0, 0.1, i % 2 ? -10.0 : 0.0, i % 2 ? 10.0 : 0.0, ierflg);
  minuit.mnmigr();
  EXPECT_STREQ(minuit.GetStatus(), "CONVERGED");
  EXPECT_LT(minuit.GetNumberOfCalls(), 200 + 100 * 43 + 5 * 43 * 43);
  // The gradient vanishes at the result: check the stationarity of each coordinate.
  std::vector<double> p(43);
  for (int i = 0; i < 43; ++i) {
    double e;
    minuit.GetParameter(i, p[i], e);
  }
  for (int i = 0; i < 43; ++i) {
    double g = 2 * (p[i] - 0.1 * i) / (0.5 + 0.01 * i);
    if (i > 0) g += 0.6 * (p[i] - p[i - 1]);
    if (i + 1 < 43) g += 0.6 * (p[i] - p[i + 1]);
    EXPECT_NEAR(g, 0, 0.02) << i;
  }
}

namespace {
// A small elastic-arms energy: hits along arms from a vertex; E = Σ_hits −T ln(Σ_arms e^{−d²/T} +
// e^{−λ/T}) with d the distance of the hit to the arm's ray. Parameters: vertex x, y, z, then
// (θ, φ) per arm.
struct ArmsModel {
  std::vector<double> hx, hy, hz;
  int arms = 2;
  double T = 36;
  static ArmsModel*& Current() {
    static ArmsModel* model = nullptr;
    return model;
  }
  double Energy(const double* p) const {
    double e = 0;
    const double lambda = 9;  // noise penalty, cm²
    for (size_t h = 0; h < hx.size(); ++h) {
      double sum = std::exp(-lambda / T);
      for (int a = 0; a < arms; ++a) {
        const double th = p[3 + 2 * a], ph = p[4 + 2 * a];
        const double ux = std::sin(th) * std::cos(ph), uy = std::sin(th) * std::sin(ph), uz = std::cos(th);
        const double dx = hx[h] - p[0], dy = hy[h] - p[1], dz = hz[h] - p[2];
        double along = dx * ux + dy * uy + dz * uz;
        double d2 = dx * dx + dy * dy + dz * dz - (along > 0 ? along * along : 0);
        sum += std::exp(-d2 / T);
      }
      e += -T * std::log(sum);
    }
    return e;
  }
  static void Fcn(Int_t&, Double_t*, Double_t& f, Double_t* p, Int_t) { f = Current()->Energy(p); }
};
}  // namespace

TEST(TMinuit, AnnealedTwoArmVertexFitLandsWithinACentimetre) {
  ArmsModel model;
  TRandom3 rnd(42);
  const double vx = 10, vy = 20, vz = 30;
  const double dirs[2][3] = {{0.6, 0.0, 0.8}, {-0.3, 0.4, std::sqrt(1 - 0.25)}};
  for (int a = 0; a < 2; ++a)
    for (int k = 1; k <= 30; ++k) {
      const double s = 6.0 * k;
      model.hx.push_back(vx + s * dirs[a][0] + rnd.Gaus(0, 0.5));
      model.hy.push_back(vy + s * dirs[a][1] + rnd.Gaus(0, 0.5));
      model.hz.push_back(vz + s * dirs[a][2] + rnd.Gaus(0, 0.5));
    }
  ArmsModel::Current() = &model;
  TMinuit minuit;
  minuit.SetPrintLevel(-99);
  minuit.SetFCN(ArmsModel::Fcn);
  Int_t ierflg;
  const double seed[7] = {14, 17, 26, 0.7, 0.2, 0.5, 2.0};
  const char* names[7] = {"x0", "y0", "z0", "th_0", "ph_0", "th_1", "ph_1"};
  for (int i = 0; i < 3; ++i) minuit.mnparm(i, names[i], seed[i], 10, 0, 0, ierflg);
  for (int i = 3; i < 7; i += 2) {
    minuit.mnparm(i, names[i], seed[i], 0.0873, 0, TMath::Pi(), ierflg);
    minuit.mnparm(i + 1, names[i + 1], seed[i + 1], 0.0873, -TMath::Pi(), 3 * TMath::Pi(), ierflg);
  }
  int runs = 0;
  for (double t = 36; t > 0.01; t *= 0.8, ++runs) {
    model.T = t;
    minuit.mnmigr();
  }
  EXPECT_EQ(runs, 37);
  double x, y, z, e;
  minuit.GetParameter(0, x, e);
  minuit.GetParameter(1, y, e);
  minuit.GetParameter(2, z, e);
  EXPECT_LT(std::sqrt((x - vx) * (x - vx) + (y - vy) * (y - vy) + (z - vz) * (z - vz)), 1.0);
}

namespace {
// χ² of a straight line through (x_i, y_i) with unit errors, x = 0..9.
void LineChi2(Int_t&, Double_t*, Double_t& f, Double_t* p, Int_t) {
  f = 0;
  for (int i = 0; i < 10; ++i) {
    const double y = 1.5 + 0.25 * i + (i % 3 == 0 ? 0.3 : -0.15);
    const double r = y - (p[0] + p[1] * i);
    f += r * r;
  }
}
}  // namespace

TEST(TMinuit, ErrorsOfALinearChiSquareAreTheCovariance) {
  // Cov = [[N, Σx], [Σx, Σx²]]⁻¹ with N = 10, Σx = 45, Σx² = 285; scaled by √UP.
  const double det = 10 * 285 - 45 * 45;
  struct Case {
    double up;
    bool boundSlope;
  } cases[] = {{1, false}, {0.5, false}, {1, true}};
  for (const Case& c : cases) {
    TMinuit minuit;
    minuit.SetPrintLevel(-1);
    minuit.SetFCN(LineChi2);
    minuit.SetErrorDef(c.up);
    Int_t ierflg;
    minuit.mnparm(0, "a", 0, 0.1, 0, 0, ierflg);
    minuit.mnparm(1, "b", 0, 0.1, c.boundSlope ? -5.0 : 0.0, c.boundSlope ? 5.0 : 0.0, ierflg);
    EXPECT_EQ(minuit.Migrad(), 0);
    double a, ea, b, eb;
    minuit.GetParameter(0, a, ea);
    minuit.GetParameter(1, b, eb);
    EXPECT_NEAR(ea, std::sqrt(c.up * 285 / det), 1e-4) << c.up << c.boundSlope;
    EXPECT_NEAR(eb, std::sqrt(c.up * 10 / det), 1e-4) << c.up << c.boundSlope;
    double fmin, fedm, errdef;
    Int_t npari, nparx, istat;
    minuit.mnstat(fmin, fedm, errdef, npari, nparx, istat);
    EXPECT_EQ(istat, 3);
    EXPECT_EQ(errdef, c.up);
  }
}
