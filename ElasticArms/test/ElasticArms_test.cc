#include "ElasticArms/func/ElasticArms.h"
#include "ElasticArms/func/Minimizer.h"

#include <cmath>
#include <iterator>
#include <tuple>

#include <gtest/gtest.h>

namespace {

using earms::ElasticArms;
using earms::Minimizer;

// Memberships are shared evenly among the arms and noise when lambda = 0 and the distances are
// small against T.
TEST(ElasticArms, EvenSharingAtHighTemperature)
{
  for (unsigned int m : {1u, 2u, 4u}) {
    ElasticArms arms(4, m, 0, 30);
    for (unsigned int i = 0; i < 4; ++i) arms.SetHit(i, 1 + i, 0.1 * i, 1, i % 2);
    arms.SetVertex(0, 0, 0);
    for (unsigned int a = 0; a < m; ++a) arms.SetArm(a, 0.3 * a, 0.5 * a);
    arms.E();
    for (unsigned int i = 0; i < 4; ++i)
      for (unsigned int a = 0; a < m; ++a) EXPECT_NEAR(arms.fVia[i][a], 1.0 / (m + 1), 0.02) << m << " arms";
  }
}

// Distances of hits from an arm along +z: ahead of the vertex the distance to the line, behind
// it the distance to the vertex, squared once it exceeds 1.
TEST(ElasticArms, DistanceFromArm)
{
  struct Case {
    const char* what;
    double z, u, sigma;
    double mia;
  } cases[] = {
    {"at the vertex", 0, 0, 1, 0},
    {"0.5 units behind", -0.5, -0.5, 1, 0.5},
    {"2 units behind: squared", -1, -1, 1, 4},
    {"far ahead on the line", 500, 0, 1, 0},
    {"ahead, 3 cm off the line", 10, 3, 1, 9},
    {"ahead, weighted by 1/sigma^2", 10, 3, 3, 1},
  };
  for (const auto& c : cases) {
    ElasticArms arms(1, 1, 1, 30);
    arms.SetHit(0, c.z, c.u, c.sigma, 0);
    arms.SetVertex(0, 0, 0);
    arms.SetArm(0, 0, 0);
    arms.E();
    EXPECT_NEAR(arms.fMia[0][0], c.mia, 1e-12) << c.what;
  }
}

TEST(ElasticArms, ArmAlongYMeasuresXHitsToTheVertex)
{
  ElasticArms arms(2, 1, 1, 30);
  arms.SetHit(0, 0.5, 0.5, 1, 0);  // x view: the arm's projection is zero
  arms.SetHit(1, 0, 50, 1, 1);     // y view: on the arm
  arms.SetVertex(0, 0, 0);
  // Exactly along y (SetArm's cos(pi/2) would leave a 6e-17 z component).
  arms.fdXds[0] = 0;
  arms.fdYds[0] = 1;
  arms.fdZds[0] = 0;
  arms.E();
  EXPECT_NEAR(arms.fMia[0][0], 0.5, 1e-12);
  EXPECT_NEAR(arms.fMia[1][0], 0, 1e-9);
}

TEST(ElasticArms, LambdaAndTemperatureInEitherOrder)
{
  ElasticArms a(1, 1, 0, 30), b(1, 1, 0, 30);
  a.SetLambda(6);
  a.SetT(2);
  b.SetT(2);
  b.SetLambda(6);
  EXPECT_DOUBLE_EQ(a.fExpBetaLambda, std::exp(-3.0));
  EXPECT_DOUBLE_EQ(a.fExpBetaLambda, b.fExpBetaLambda);
}

TEST(ElasticArms, VertexMoveUpdatesOnlyTheVertexDistances)
{
  ElasticArms arms(2, 1, 1, 30);
  arms.SetHit(0, 10, 1, 1, 0);
  arms.SetHit(1, 10, 2, 1, 1);
  arms.SetVertex(0, 0, 0);
  arms.SetArm(0, 0.1, 0);
  const double e = arms.E();
  const auto mia = arms.fMia;
  const auto via = arms.fVia;
  const auto daa = arms.fDaa;
  arms.SetVertex(0, 0, 5);
  EXPECT_EQ(arms.fMia, mia);
  EXPECT_EQ(arms.fVia, via);
  EXPECT_EQ(arms.fDaa, daa);
  EXPECT_DOUBLE_EQ(arms.fDhi[0], 1 + 25);
  EXPECT_NE(arms.E(), e);
}

// E() recomputes only the distances whose arm, vertex or temperature moved: after every kind of
// move its state is bit for bit that of a model set up afresh in the moved state, and so is that of
// a model keeping its columns (an arm given another arm's former direction copies its column).
TEST(ElasticArms, RecomputesWhatMovedAsAFreshModelWould)
{
  const unsigned int n = 12, m = 3;
  const auto setHits = [&](ElasticArms& arms) {
    for (unsigned int i = 0; i < n; ++i) arms.SetHit(i, 5.0 * i - 20, 0.7 * i - 3 + (i % 3), 1 + 0.1 * i, i % 2);
  };
  struct State {
    double x, y, z, t;
    double th[m], ph[m];
  };
  ElasticArms moving(n, m, 4, 30), kept(n, m, 4, 30);
  setHits(moving);
  setHits(kept);
  kept.KeepColumns(true);
  State s{1, -2, 3, 9, {0.3, 1.2, 2.5}, {0.1, 2.0, -1.0}};
  const auto apply = [&](ElasticArms& arms, const State& st) {
    arms.SetT(st.t);
    arms.SetVertex(st.x, st.y, st.z);
    for (unsigned int a = 0; a < m; ++a) arms.SetArm(a, st.th[a], st.ph[a]);
  };
  struct Move {
    const char* what;
    void (*change)(State&);
  } moves[] = {
      {"nothing", [](State&) {}},
      {"one arm", [](State& st) { st.th[1] += 0.2; }},
      {"another arm", [](State& st) { st.ph[2] -= 0.4; }},
      {"two arms", [](State& st) { st.th[0] += 0.1; st.ph[1] += 0.1; }},
      {"the vertex", [](State& st) { st.z += 2; }},
      {"the temperature", [](State& st) { st.t = 2; }},
      {"one arm back", [](State& st) { st.th[1] -= 0.2; }},
      {"arm 0 to arm 1's direction", [](State& st) { st.th[0] = st.th[1], st.ph[0] = st.ph[1]; }},
      {"arm 2 to arm 0's first direction", [](State& st) { st.th[2] = 0.3, st.ph[2] = 0.1; }},
      {"the vertex back", [](State& st) { st.z -= 2; }},
      {"arm 1 to arm 2's direction", [](State& st) { st.th[1] = st.th[2], st.ph[1] = st.ph[2]; }},
  };
  apply(moving, s);
  moving.E();
  apply(kept, s);
  kept.E();
  for (const auto& mv : moves) {
    mv.change(s);
    ElasticArms fresh(n, m, 4, 30);
    setHits(fresh);
    apply(fresh, s);
    const double ef = fresh.E();
    for (ElasticArms* arms : {&moving, &kept}) {
      apply(*arms, s);
      EXPECT_EQ(arms->E(), ef) << mv.what;
      EXPECT_EQ(arms->fMia, fresh.fMia) << mv.what;
      EXPECT_EQ(arms->fExpBetaMia, fresh.fExpBetaMia) << mv.what;
      EXPECT_EQ(arms->fVia, fresh.fVia) << mv.what;
    }
  }
  // Hits changed under unchanged arms: every distance is recomputed, none is copied.
  ElasticArms fresh(n, m, 4, 30);
  setHits(fresh);
  fresh.SetHit(0, 40, 1, 1, 1);
  apply(fresh, s);
  const double ef = fresh.E();
  for (ElasticArms* arms : {&moving, &kept}) {
    arms->SetHit(0, 40, 1, 1, 1);
    EXPECT_EQ(arms->E(), ef);
    EXPECT_EQ(arms->fMia, fresh.fMia);
    const double th1 = s.th[1];
    s.th[1] += 0.5;  // and back: a column kept before the change is not reused
    apply(*arms, s);
    arms->E();
    s.th[1] = th1;
    apply(*arms, s);
    EXPECT_EQ(arms->E(), ef);
    EXPECT_EQ(arms->fMia, fresh.fMia);
  }
}

TEST(ElasticArmsDeathTest, OutOfRangeIndices)
{
  ElasticArms arms(1, 1, 1, 30);
  EXPECT_DEATH(arms.SetHit(1, 0, 0, 1, 0), "i ?< ?fN");
  EXPECT_DEATH(arms.SetArm(1, 0, 0), "a ?< ?fM");
  EXPECT_DEATH(
    {
      ElasticArms many(1, Minimizer::fMmax + 1, 1, 30);
      Minimizer m(&many);
    },
    "fMmax");
}

// Two tracks from the origin, 5 cm spacing, hits alternating views.
ElasticArms TwoTracks(double th1, double ph1, double th2, double ph2)
{
  const unsigned int n1 = 20, n2 = 20;
  ElasticArms arms(n1 + n2, 2, 36, 30);
  unsigned int k = 0;
  for (auto [n, th, ph] : {std::tuple{n1, th1, ph1}, std::tuple{n2, th2, ph2}})
    for (unsigned int i = 0; i < n; ++i, ++k) {
      const double s = 5.0 * i;
      const int view = i % 2;
      const double u = view == 0 ? s * std::sin(th) * std::cos(ph) : s * std::sin(th) * std::sin(ph);
      arms.SetHit(k, s * std::cos(th), u, 0.5773502691896258, view);
    }
  return arms;
}

// The number of MIGRAD runs follows the geometric schedule, capped by the maximum.
TEST(Minimizer, AnnealingSchedule)
{
  struct Case {
    const char* what;
    double t1, frac, t0;
    unsigned int max, runs;
  } cases[] = {
    {"defaults", 36, 0.8, 0.01, 50, 37},
    {"1, halved, to 0.01", 1, 0.5, 0.01, 50, 7},
    {"start below the end", 0.001, 0.8, 0.01, 50, 1},
    {"one run at most", 36, 0.8, 0.01, 1, 1},
    {"no run", 36, 0.8, 0.01, 0, 0},
  };
  for (const auto& c : cases) {
    ElasticArms arms = TwoTracks(0.5, 1.0, 1.0, -0.5);
    arms.SetVertex(1, -1, 2);
    arms.SetArm(0, 0.6, 0.9);
    arms.SetArm(1, 1.1, -0.4);
    arms.SetT(3);
    Minimizer m(&arms);
    m.SetT1(c.t1);
    m.SetAnnealFrac(c.frac);
    m.SetT0(c.t0);
    m.SetAnnealMaxItr(c.max);
    const double e = m.Fit();
    EXPECT_EQ(m.fNMigrad, c.runs) << c.what;
    // fP and the model agree, and the model reproduces the returned energy.
    EXPECT_DOUBLE_EQ(arms.fX0, m.fP[0]) << c.what;
    EXPECT_DOUBLE_EQ(arms.fZ0, m.fP[2]) << c.what;
    EXPECT_DOUBLE_EQ(arms.E(), e) << c.what;
    if (c.runs == 0) {
      EXPECT_DOUBLE_EQ(m.fP[0], 1) << c.what;
      EXPECT_DOUBLE_EQ(arms.fT, 3) << c.what;
    }
  }
}

TEST(Minimizer, FindsTheVertexOfTwoTracks)
{
  ElasticArms arms = TwoTracks(0.5, 1.0, 1.0, -0.5);
  arms.SetVertex(1.5, -1, 2);
  arms.SetArm(0, 0.6, 0.9);
  arms.SetArm(1, 0.9, -0.4);
  Minimizer m(&arms);
  m.Fit();
  EXPECT_NEAR(m.fP[0], 0, 1.5);
  EXPECT_NEAR(m.fP[1], 0, 1.5);
  EXPECT_NEAR(m.fP[2], 0, 3);
}

}  // namespace

namespace {

// An arm at 90 degrees to z made by SetArm keeps a z component of about 6e-17: hits ahead of
// the vertex are still measured to the arm's line, far from the origin too.
TEST(ElasticArms, PerpendicularArmFarFromTheOrigin)
{
  earms::ElasticArms arms(1, 1, 1, 30);
  arms.SetHit(0, 500, 240, 1, 0);
  arms.SetVertex(200, 0, 500);
  arms.SetArm(0, M_PI / 2, 0);  // along x
  arms.E();
  EXPECT_NEAR(arms.fMia[0][0], 0, 1e-6);
}

}  // namespace

namespace {

// Hits exactly on an arm along z share one membership, 1 / (1 + exp(-beta lambda) + 2e-16); the
// mean of n such values can round above them (6, 7 or 8 hits at T = 0.25). The nearest of them must
// still count as well attached: the vertex-gap term is the distance to the first hit of each
// view, never the 3e50 of a view without hits.
TEST(ElasticArms, VertexGapWhenEqualMembershipsAverageAboveThemselves)
{
  for (double t : {0.25, 0.5, 4.0})
    for (unsigned int n = 1; n <= 12; ++n) {
      ElasticArms arms(2 * n, 1, 16, 30);
      for (unsigned int k = 0; k < n; ++k) {
        arms.SetHit(k, 10.0 * (k + 1), 0, 1, 0);
        arms.SetHit(n + k, 10.0 * (k + 1), 0, 1, 1);
      }
      arms.SetT(t);
      arms.SetVertex(0, 0, 0);
      arms.SetArm(0, 0, 0);
      const double e = arms.E();
      EXPECT_DOUBLE_EQ(arms.fDaa[0], 20) << n << " hits per view at T = " << t;
      EXPECT_LT(e, 1e3) << n << " hits per view at T = " << t;
    }
}

// A far-detector muon-neutrino slice (3 arms, 51 hits of the z window; every x-view hit in one
// cell column, so one arm takes them all with equal memberships) and its seed: at T = 0.498 the
// vertex-gap term of that arm jumped to 3e50 and MIGRAD moved the vertex 3e49 cm away. The fit
// stays at the hits.
TEST(Minimizer, SliceWithOneColumnOfXHitsStaysAtItsHits)
{
  const double xz[] = {4096.78, 4176.628, 3963.7000000000003, 4070.1639999999998, 4189.936, 4003.6240000000003,
                       4043.5480000000002, 4163.32, 4083.4719999999998, 4016.9320000000002, 4123.396,
                       3990.3160000000003, 4203.244, 4136.704, 4030.2400000000002, 3950.3920000000003,
                       3977.0080000000003, 4056.8559999999998, 4150.012, 4216.552, 4110.088};
  const double x = 657.0350000000001;
  const double yzy[][2] = {
    {4223.206, 609.395}, {4063.5099999999998, 577.635}, {3930.43, 537.935}, {3996.9700000000003, 561.755},
    {3970.3540000000003, 557.785}, {3930.43, 541.905}, {3957.0460000000003, 553.8149999999999},
    {4010.2780000000002, 565.7249999999999}, {3930.43, 545.875}, {4050.2019999999998, 573.665},
    {4090.1259999999997, 581.6049999999999}, {4023.5860000000002, 569.6949999999999},
    {4036.8940000000002, 569.6949999999999}, {4130.05, 589.545}, {4209.898, 609.395}, {4116.742, 589.545},
    {4183.282, 601.4549999999999}, {3943.7380000000003, 549.8449999999999}, {4103.434, 585.5749999999999},
    {4196.59, 605.425}, {4223.206, 613.365}, {4143.358, 593.515}, {4076.8179999999998, 581.6049999999999},
    {4169.974, 601.4549999999999}, {3983.6620000000003, 557.785}, {4156.666, 597.4849999999999},
    {4076.8179999999998, 577.635}, {3983.6620000000003, 561.755}, {3996.9700000000003, 557.785},
    {3983.6620000000003, 565.7249999999999}};
  const double sigma = 0.8515916470546981;  // the cells' half-depth / sqrt(12)
  const unsigned int nx = std::size(xz), ny = std::size(yzy);
  ElasticArms arms(nx + ny, 3, 16, 30);
  for (unsigned int k = 0; k < nx; ++k) arms.SetHit(k, xz[k], x, sigma, 0);
  for (unsigned int k = 0; k < ny; ++k) arms.SetHit(nx + k, yzy[k][0], yzy[k][1], sigma, 1);
  Minimizer m(&arms);
  m.SeedVertex(657.0350000000001, 551.2553687239503, 3937.0840000000003);
  m.SeedArm(0, 0.2065837632551745, 1.5745960845082403);
  m.SeedArm(1, 2.225108913007191, -1.5034293302372745);
  m.SeedArm(2, 0.6433137378081664, 2.7868927173898155);
  // The standard vertex producer's schedule.
  m.SetT0(0.25);
  m.SetT1(36);
  m.SetAnnealFrac(0.7);
  m.SetAnnealMaxItr(50);
  const double e = m.Fit();
  EXPECT_EQ(m.fNMigrad, 14u);
  EXPECT_LT(e, 1e3);
  // Within the seed search's box: the hits' box widened by 20 cm.
  EXPECT_NEAR(arms.fX0, x, 20);
  EXPECT_GE(arms.fY0, 537.935 - 20);
  EXPECT_LE(arms.fY0, 613.365 + 20);
  EXPECT_GE(arms.fZ0, 3930.43 - 20);
  EXPECT_LE(arms.fZ0, 4223.206 + 20);
}

}  // namespace
