// The break-point fit library: frame, hit completion, the one-coordinate fit
// with scattering angles, surface placement, path kinematics and the exception
// flags.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>

#include "BreakPointFitter/func/BPException.h"
#include "BreakPointFitter/func/HitList3D.h"
#include "BreakPointFitter/func/Lutz.h"
#include "BreakPointFitter/func/MaterialProfile.h"
#include "BreakPointFitter/func/ScatteringSurfaces.h"
#include "BreakPointFitter/func/TrackBasis.h"
#include "TGeoElement.h"
#include "TGeoMaterial.h"

namespace {

using bpfit::BPException;

int FlagOf(const std::function<void()> &f) {
  try {
    f();
  } catch (const BPException &e) {
    return e.fFlag;
  }
  return 0;
}

struct Points {
  std::vector<double> x, y, z, sx, sy, sz;
};

Points Line(const TVector3 &start, const TVector3 &dir, int n,
            std::mt19937 &rng, double smear = 0.5) {
  Points p;
  std::normal_distribution<double> g(0, smear);
  for (int i = 0; i < n; ++i) {
    const TVector3 r = start + 6.0 * i * dir.Unit();
    p.x.push_back(r.X() + g(rng));
    p.y.push_back(r.Y() + g(rng));
    p.z.push_back(r.Z() + g(rng));
    p.sx.push_back(i % 2 ? 5.77 : 1.15);
    p.sy.push_back(i % 2 ? 1.15 : 5.77);
    p.sz.push_back(1.73);
  }
  return p;
}

// ---- frame ----

struct FrameCase {
  const char *name;
  TVector3 dir;
  TVector3 x1, y1, z1; // expected axes; zero vectors are not checked
};

class Frame : public testing::TestWithParam<FrameCase> {};

TEST_P(Frame, OrientedOrthonormalRightHandedAndReversible) {
  const FrameCase &c = GetParam();
  std::mt19937 rng(7);
  const Points p = Line(TVector3(10, -20, 30), c.dir, 50, rng);
  bpfit::TrackBasis b;
  b.MakeBasis(p.x, p.y, p.z, p.sx, p.sy, p.sz, 10, -20, 30);
  EXPECT_NEAR(b.fX1.Mag(), 1, 1e-6);
  EXPECT_NEAR(b.fY1.Mag(), 1, 1e-6);
  EXPECT_NEAR(b.fZ1.Mag(), 1, 1e-6);
  EXPECT_NEAR(b.fX1.Dot(b.fY1), 0, 1e-6);
  EXPECT_NEAR(b.fX1.Dot(b.fZ1), 0, 1e-6);
  EXPECT_NEAR(b.fX1.Cross(b.fY1).Dot(b.fZ1), 1, 1e-6);
  EXPECT_GT(std::fabs(b.fZ1.Dot(c.dir.Unit())), 0.999);
  for (auto [got, want] :
       {std::pair{b.fX1, c.x1}, {b.fY1, c.y1}, {b.fZ1, c.z1}}) {
    if (want.Mag() > 0) {
      EXPECT_GT(got.Dot(want), 0.9) << c.name;
    }
  }
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j)
      EXPECT_DOUBLE_EQ(b.fU[i][j], b.fUT[j][i]);
  }
  for (std::size_t i = 0; i < p.x.size(); ++i) {
    double t[6], d[6];
    b.DetToTrk(p.x[i], p.y[i], p.z[i], p.sx[i], p.sy[i], p.sz[i], &t[0], &t[1],
               &t[2], &t[3], &t[4], &t[5]);
    b.TrkToDet(t[0], t[1], t[2], t[3], t[4], t[5], &d[0], &d[1], &d[2], &d[3],
               &d[4], &d[5]);
    EXPECT_NEAR(d[0], p.x[i], 1e-6);
    EXPECT_NEAR(d[1], p.y[i], 1e-6);
    EXPECT_NEAR(d[2], p.z[i], 1e-6);
    // The rotation keeps the total variance.
    EXPECT_NEAR(t[3] * t[3] + t[4] * t[4] + t[5] * t[5],
                p.sx[i] * p.sx[i] + p.sy[i] * p.sy[i] + p.sz[i] * p.sz[i],
                1e-6);
  }
  // The origin maps to the track frame's origin.
  double t[6];
  b.DetToTrk(10, -20, 30, 0, 0, 0, &t[0], &t[1], &t[2], &t[3], &t[4], &t[5]);
  EXPECT_NEAR(std::hypot(t[0], t[1], t[2]), 0, 1e-9);
}

const TVector3 kNone(0, 0, 0);
INSTANTIATE_TEST_SUITE_P(
    Directions, Frame,
    testing::Values(
        FrameCase{"alongZ", {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        FrameCase{"alongX", {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},
        FrameCase{"alongY", {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        FrameCase{"backwardZ", {0, 0, -1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        FrameCase{"downwardY", {0, -1, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        FrameCase{"nearY", {0.1, 1, 0.2}, kNone, kNone, kNone},
        FrameCase{"oblique",
                  {0.3, 0.3, std::sqrt(0.82)},
                  kNone,
                  kNone,
                  {0.3, 0.3, 0.906}},
        FrameCase{"obliqueBack", {-0.5, -0.6, -0.62}, kNone, kNone, kNone}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FindAxis, RandomTracksAreFound) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(-1, 1), pos(-100, 100);
  int good = 0;
  for (int t = 0; t < 1000; ++t) {
    const double ct = u(rng), phi = M_PI * u(rng), st = std::sqrt(1 - ct * ct);
    const TVector3 dir(st * std::cos(phi), st * std::sin(phi), ct);
    const Points p =
        Line(TVector3(pos(rng), pos(rng), pos(rng)), dir, 100, rng, 3.0);
    TVector3 axis;
    bpfit::TrackBasis::FindAxis(p.x, p.y, p.z, p.sx, p.sy, p.sz, axis);
    if (std::fabs(axis.Dot(dir)) >= 0.9)
      ++good;
  }
  EXPECT_EQ(good, 1000);
}

// ---- hit completion ----

TEST(CompleteOrtho, InterpolatesAndExtrapolatesFromTheOtherView) {
  // y = 2 + 0.5 z measured by kY hits at z = 10, 20, 30; kX hits between and
  // beyond them.
  bpfit::HitList3D hits(6);
  hits.SetHit(0, geo::kY, 0, 7, 10, 0, 0, 1, 1, 50, 1);
  hits.SetHit(1, geo::kY, 0, 12, 20, 0, 0, 1, 1, 50, 1);
  hits.SetHit(2, geo::kY, 0, 17, 30, 0, 0, 1, 1, 50, 1);
  hits.SetHit(3, geo::kX, 1, 0, 15, 0, 1, 0, 1, 50, 1);
  hits.SetHit(4, geo::kX, 2, 0, 40, 0, 1, 0, 1, 50, 1);
  hits.SetHit(5, geo::kX, 3, 0, 60, 0, 1, 0, 1, 50, 1);
  hits.CompleteOrtho();
  ASSERT_EQ(hits.size(), 6u);
  EXPECT_NEAR(hits[3].fY, 9.5, 1e-9);
  EXPECT_NEAR(hits[4].fY, 22, 1e-9);
  EXPECT_NEAR(hits[5].fY, 32, 1e-9);
  // Uncertainties positive, growing with the extrapolation distance.
  EXPECT_GT(hits[3].fSigY, 0);
  EXPECT_GT(hits[5].fSigY, hits[4].fSigY);
  EXPECT_GT(hits[4].fSigY, hits[3].fSigY);
  // kX hits (x = 1, 2, 3 at z = 15, 40, 60) complete the kY hits' x.
  EXPECT_NEAR(hits[0].fX, 0.8, 1e-9); // extrapolated back from 15 and 40
  EXPECT_NEAR(hits[1].fX, 1.0 + (20 - 15) / 25.0, 1e-9);
  EXPECT_EQ(hits[2].fZ, 30); // order kept
}

TEST(CompleteOrtho, WeightsTheLayerMeanAndNeedsTheOtherView) {
  // Two kY hits in one plane: the weighted mean (fW / sigma^2) completes the kX
  // hit.
  bpfit::HitList3D hits(4);
  hits.SetHit(0, geo::kY, 0, 0, 10, 0, 0, 1, 1, 50, 1);
  hits.SetHit(1, geo::kY, 0, 10, 10, 0, 0, 1, 1, 50,
              1e-9); // deweighted outlier
  hits.SetHit(2, geo::kY, 0, 4, 20, 0, 0, 1, 1, 50, 1);
  hits.SetHit(3, geo::kX, 0, 0, 15, 0, 1, 0, 1, 50, 1);
  hits.CompleteOrtho();
  EXPECT_NEAR(hits[3].fY, 2, 1e-6);

  bpfit::HitList3D oneView(2);
  oneView.SetHit(0, geo::kX, 0, 0, 10, 0, 1, 0, 1, 50, 1);
  oneView.SetHit(1, geo::kX, 1, 0, 20, 0, 1, 0, 1, 50, 1);
  EXPECT_EQ(FlagOf([&] { oneView.CompleteOrtho(); }), BPException::kNn);
}

TEST(SortByZ, StableForEqualZ) {
  bpfit::HitList3D hits(4);
  hits.SetHit(0, geo::kX, 0, 0, 5, 0, 1, 1, 1, 1, 1);
  hits.SetHit(1, geo::kX, 1, 0, 2, 0, 1, 1, 1, 1, 1);
  hits.SetHit(2, geo::kY, 2, 0, 5, 0, 1, 1, 1, 1, 1);
  hits.SetHit(3, geo::kY, 3, 0, 2, 0, 1, 1, 1, 1, 1);
  hits.SortByZ();
  const double want[4] = {1, 3, 0, 2};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(hits[i].fX, want[i]);
}

// ---- one-coordinate fit ----

TEST(Lutz, WithoutPlanesIsTheLeastSquaresLine) {
  const std::vector<double> z = {0, 10, 20, 30, 45},
                            x = {1.1, 2.9, 5.2, 6.8, 10.3},
                            s = {0.5, 1, 0.7, 2, 1};
  bpfit::Lutz fit(5, 0);
  for (unsigned i = 0; i < 5; ++i)
    fit.SetMeasurement(i, z[i], x[i], s[i]);
  double a = 0, b = 0, c = 0;
  fit.Fit(&a, &b, nullptr, &c);
  // Closed-form weighted least squares.
  double S = 0, Sz = 0, Szz = 0, Sx = 0, Szx = 0;
  for (int i = 0; i < 5; ++i) {
    const double w = 1 / (s[i] * s[i]);
    S += w, Sz += w * z[i], Szz += w * z[i] * z[i], Sx += w * x[i],
        Szx += w * z[i] * x[i];
  }
  const double bb = (S * Szx - Sz * Sx) / (S * Szz - Sz * Sz),
               aa = (Sx - bb * Sz) / S;
  EXPECT_NEAR(a, aa, 1e-9);
  EXPECT_NEAR(b, bb, 1e-9);
  double chi2 = 0;
  for (int i = 0; i < 5; ++i)
    chi2 += std::pow((x[i] - aa - bb * z[i]) / s[i], 2);
  EXPECT_NEAR(c, chi2, 1e-9);
  EXPECT_NEAR(fit.Chi2XI(), chi2, 1e-9);
  EXPECT_EQ(fit.Chi2Beta(), 0);
}

TEST(Lutz, RecoversAPlantedKinkAndGivesUnitChi2PerDof) {
  // x = 1 + 0.1 z, bending by 0.05 rad at z = 100; hits every 5 cm smeared by
  // 0.3 cm.
  std::mt19937 rng(3);
  std::normal_distribution<double> g(0, 0.3);
  const unsigned n = 80;
  const std::vector<double> planes = {40, 100, 160, 250, 330};
  const double kink = 0.05;
  double chi2perdof = 0;
  const int trials = 50;
  for (int t = 0; t < trials; ++t) {
    bpfit::Lutz fit(n, planes.size());
    for (unsigned i = 0; i < n; ++i) {
      const double z = 5.0 * i;
      const double x = 1 + 0.1 * z + (z > 100 ? kink * (z - 100) : 0);
      fit.SetMeasurement(i, z, x + g(rng), 0.3);
    }
    for (unsigned j = 0; j < planes.size(); ++j)
      fit.SetScatteringPlane(j, planes[j], j == 1 ? 0.1 : 1e-4);
    std::vector<double> alpha(planes.size());
    double c = 0;
    fit.Fit(nullptr, nullptr, alpha.data(), &c);
    EXPECT_NEAR(alpha[1], kink, 0.005);
    EXPECT_NEAR(alpha[0], 0, 1e-3);
    EXPECT_NEAR(fit.X(200), 1 + 20 + 5, 0.2);
    chi2perdof += fit.Chi2XI() / (n - 2 - 1) / trials;
  }
  EXPECT_NEAR(chi2perdof, 1.0, 0.1);
}

TEST(Lutz, RefitAfterNewMeasurementsAndPlanesInAnyOrder) {
  bpfit::Lutz fit(4, 2);
  fit.SetScatteringPlane(0, 25, 0.01);
  fit.SetScatteringPlane(1, 5, 0.01); // planes need not be ordered
  for (unsigned i = 0; i < 4; ++i)
    fit.SetMeasurement(i, 10.0 * i, 1.0, 0.1);
  fit.Fit(nullptr, nullptr, nullptr, nullptr);
  EXPECT_NEAR(fit.X(15), 1.0, 1e-6);
  for (unsigned i = 0; i < 4; ++i)
    fit.SetMeasurement(i, 10.0 * i, 2.0 + 0.5 * i, 0.1);
  fit.Fit(nullptr, nullptr, nullptr, nullptr);
  EXPECT_NEAR(fit.X(15), 2.75, 1e-3);
  EXPECT_GE(fit.Chi2XIi(0), 0);
}

// ---- exceptions ----

TEST(BPException, EachFlagFromItsCause) {
  struct Case {
    const char *cause;
    int flag;
    std::function<void()> f;
  };
  const std::vector<Case> cases = {
      {"measurement sigma 0", BPException::kSIGX,
       [] { bpfit::Lutz(2, 0).SetMeasurement(0, 0, 0, 0); }},
      {"angle sigma negative", BPException::kSIGSJ,
       [] { bpfit::Lutz(2, 1).SetScatteringPlane(0, 1, -1); }},
      {"plane never set", BPException::kSIGSJ,
       [] {
         bpfit::Lutz f(2, 1);
         f.SetMeasurement(0, 0, 0, 1);
         f.SetMeasurement(1, 1, 0, 1);
         f.Fit(nullptr, nullptr, nullptr, nullptr);
       }},
      {"NaN measurement", BPException::kNAN,
       [] { bpfit::Lutz(2, 0).SetMeasurement(0, NAN, 0, 1); }},
      {"index out of range", BPException::kINDEX,
       [] { bpfit::Lutz(2, 0).SetMeasurement(2, 0, 0, 1); }},
      {"one measurement", BPException::kNn,
       [] {
         bpfit::Lutz f(1, 0);
         f.SetMeasurement(0, 0, 0, 1);
         f.Fit(nullptr, nullptr, nullptr, nullptr);
       }},
      {"all at one z", BPException::kNn,
       [] {
         bpfit::Lutz f(3, 0);
         for (unsigned i = 0; i < 3; ++i)
           f.SetMeasurement(i, 5, i, 1);
         f.Fit(nullptr, nullptr, nullptr, nullptr);
       }},
      {"unknown particle", BPException::kBAD_P,
       [] { bpfit::ScatteringSurfaces(11, 1, 1, 0.1); }},
      {"dStol 0", BPException::kBAD_P,
       [] { bpfit::ScatteringSurfaces(13, 0, 1, 0.1); }},
      {"dXtol negative", BPException::kBAD_RADL,
       [] { bpfit::ScatteringSurfaces(13, 1, -1, 0.1); }},
      {"dTtol 0", BPException::kBAD_KE,
       [] { bpfit::ScatteringSurfaces(13, 1, 1, 0); }},
      {"surface index", BPException::kINDEX,
       [] { bpfit::ScatteringSurfaces(13, 1, 1, 0.1).S(0); }},
      {"hit index", BPException::kINDEX,
       [] {
         bpfit::HitList3D(1).SetHit(1, geo::kX, 0, 0, 0, 0, 1, 1, 1, 1, 1);
       }},
      {"basis of one point", BPException::kNn,
       [] {
         bpfit::TrackBasis().MakeBasis({0}, {0}, {0}, {1}, {1}, {1}, 0, 0, 0);
       }},
      {"basis with NaN", BPException::kNAN,
       [] {
         bpfit::TrackBasis().MakeBasis({0, NAN}, {0, 1}, {0, 1}, {1, 1}, {1, 1},
                                       {1, 1}, 0, 0, 0);
       }},
  };
  for (const Case &c : cases)
    EXPECT_EQ(FlagOf(c.f), c.flag) << c.cause;
}

TEST(BPException, PrintsOneLineNamingFileFlagAndValue) {
  const BPException e("Lutz.cxx", 42, BPException::kSIGX, -0.5);
  EXPECT_STREQ(e.what(), "BPException Lutz.cxx:42 kSIGX (6) value -0.5");
  testing::internal::CaptureStderr();
  e.Print();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            std::string(e.what()) + "\n");
}

// ---- surfaces on synthetic materials ----

struct Materials {
  TGeoElement h{"H", "H", 1, 1.00794}, c{"C", "C", 6, 12.0107},
      fe{"Fe", "Fe", 26, 55.845}, n{"N", "N", 7, 14.0067},
      o{"O", "O", 8, 15.9994};
  TGeoMixture ch2{"CH2", 2, 0.86}, air{"Air", 2, 0.0012},
      steel{"Steel", 1, 7.85};
  Materials() {
    ch2.AddElement(&c, 12.0107);
    ch2.AddElement(&h, 2 * 1.00794);
    ch2.SetMeanExcitationEnergy(57.4);
    ch2.ComputeDerivedQuantities();
    air.AddElement(&n, 0.76);
    air.AddElement(&o, 0.24);
    air.ComputeDerivedQuantities();
    steel.AddElement(&fe, 1);
    steel.ComputeDerivedQuantities();
  }
};

struct SurfaceCase {
  const char *name;
  int material; // 0 air, 1 steel, 2 CH2
  double length, dStol, dXtol, dTtol;
  double wantSpacing; // expected spacing of the early surfaces (cm); 0: only
                      // check that it shrinks
};

class Surfaces : public testing::TestWithParam<SurfaceCase> {};

TEST_P(Surfaces, TheBindingToleranceSetsTheSpacing) {
  const SurfaceCase &c = GetParam();
  Materials m;
  const TGeoMaterial *mat[3] = {&m.air, &m.steel, &m.ch2};
  bpfit::MaterialProfile profile;
  profile.Add(c.length, bpfit::Medium::Of(mat[c.material]));
  bpfit::ScatteringSurfaces surf(13, c.dStol, c.dXtol, c.dTtol);
  surf.MakeSurfaces(profile, 0, c.length);
  ASSERT_GT(surf.N(), 2u) << c.name;
  for (unsigned i = 0; i < surf.N(); ++i) {
    EXPECT_GT(surf.S(i), 0);
    EXPECT_LT(surf.S(i), c.length);
    EXPECT_GT(surf.SigAlpha(i), 0);
    if (i > 0) {
      EXPECT_GT(surf.S(i), surf.S(i - 1));
    }
  }
  if (c.wantSpacing != 0) {
    // A negative spacing is in units of the material's radiation length.
    const double want = c.wantSpacing > 0
                            ? c.wantSpacing
                            : -c.wantSpacing * mat[c.material]->GetRadLen();
    EXPECT_NEAR(surf.S(1) - surf.S(0), want, 1e-3 * want) << c.name;
  } else {
    // The energy tolerance packs the surfaces ever closer towards the stopping
    // point.
    const unsigned k = surf.N() - 1;
    EXPECT_LT(surf.S(k) - surf.S(k - 1), 0.5 * (surf.S(1) - surf.S(0)))
        << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tolerances, Surfaces,
    testing::Values(
        // Air: 100 cm is far below a radiation length (~300 m) and loses
        // little.
        SurfaceCase{"dStolInAir", 0, 2000, 100, 2.0, 0.5, 100},
        // Steel: 0.5 X0 is about 0.9 cm, well inside 100 cm.
        SurfaceCase{"dXtolInSteel", 1, 60, 100, 0.5, 0.9, -0.5},
        // CH2 over a muon's whole range: energy binds towards the end.
        SurfaceCase{"dTtolNearTheEnd", 2, 400, 1000, 1000, 0.25, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Surfaces, MapToTheMeasurementCoordinateAndNeverLoop) {
  Materials m;
  bpfit::MaterialProfile profile;
  profile.Add(100, bpfit::Medium::Of(&m.ch2));
  bpfit::ScatteringSurfaces surf(13, 10, 100, 0.9);
  surf.MakeSurfaces(profile, 500, 700); // s runs 500..700 along a 100 cm line
  ASSERT_GE(surf.N(), 8u);
  EXPECT_NEAR(surf.S(0), 500 + 2 * 5, 1e-6);
  EXPECT_NEAR(surf.S(1), 500 + 2 * 15, 1e-6);
  // The trailing remainder (shorter than a tolerance) adds no surface beyond
  // the measurements.
  EXPECT_LT(surf.S(surf.N() - 1), 700);
  surf.MakeSurfaces(profile, 5, 5);
  EXPECT_EQ(surf.N(), 0u);
}

// ---- range ----

TEST(Range, MinimumIonisationOfPolyethylene) {
  // Polyethylene (CH2)n, 0.94 g/cm3, I = 57.4 eV: minimum 2.079 MeV cm2/g.
  Materials m;
  bpfit::Medium pe = bpfit::Medium::Of(&m.ch2);
  pe.density = 0.94;
  const bpfit::RangeTable table(pe, bpfit::MassOfPdg(13));
  double lowest = 1e9;
  for (double t = 0.05; t < 2; t *= 1.01)
    lowest = std::min(lowest, table.StoppingPower(t));
  EXPECT_NEAR(lowest * 1e3, 2.079, 0.03 * 2.079);
  // Range and kinetic energy are inverse to each other.
  for (double t : {0.01, 0.2, 1.0, 5.0})
    EXPECT_NEAR(table.KineticEnergy(table.Range(t)), t, 1e-6 * t);
}

// Published muon CSDA ranges in polyethylene (I = 57.4 eV, Sternheimer density
// correction), rows of the Groom-Mokhov-Striganov style table computed with PUMAS:
// github.com/niess/pumas-materials, dedx/muon/polyethylene.txt. The rows nearest
// 0.3, 0.5 and 1 GeV/c; the momentum a muon must have to stop in that much CH2,
// walked along a path through one piece of it, agrees within 3 %.
struct PublishedRange {
  double pGeV;        // muon momentum, GeV/c
  double rangeGcm2;   // CSDA range, g/cm2
};

TEST(Range, MomentumFromRangeMatchesPublishedPolyethyleneTable) {
  const PublishedRange rows[] = {{0.2868, 74.59}, {0.4945, 170.4}, {1.000, 405.4}};
  Materials m;
  bpfit::Medium pe = bpfit::Medium::Of(&m.ch2);
  pe.density = 0.94;
  const double mass = bpfit::MassOfPdg(13);
  for (const PublishedRange &row : rows) {
    bpfit::MaterialProfile profile;
    profile.Add(row.rangeGcm2 / pe.density, pe);
    const double t = profile.KineticEnergy(0, mass);
    const double p = std::sqrt(t * (t + 2 * mass));
    EXPECT_NEAR(p, row.pGeV, 0.03 * row.pGeV) << "range " << row.rangeGcm2 << " g/cm2";
  }
}

} // namespace
