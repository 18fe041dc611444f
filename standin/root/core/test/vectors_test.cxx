// TVector3 and TLorentzVector: values of every accessor on a table of vectors, including the
// zero vector, the z axis and space-like four-vectors.
#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>

#include "TError.h"
#include "TLorentzVector.h"
#include "TVector3.h"

static_assert(std::is_trivially_copyable_v<TVector3>, "TVector3 must stay a plain value");
static_assert(!std::is_polymorphic_v<TVector3>, "TVector3 has no vtable");
static_assert(sizeof(TVector3) == 3 * sizeof(double), "TVector3 holds only x, y, z");
static_assert(std::is_trivially_copyable_v<TLorentzVector>);
static_assert(sizeof(TLorentzVector) == 4 * sizeof(double));

TEST(TVector3, AnglesAndLengths) {
  struct Case {
    const char* what;
    TVector3 v;
    double mag, perp, phi, theta, cosTheta;
  } cases[] = {
      {"zero vector", TVector3(), 0, 0, 0, 0, 1},
      {"x axis", TVector3(2, 0, 0), 2, 2, 0, M_PI / 2, 0},
      {"minus y", TVector3(0, -3, 0), 3, 3, -M_PI / 2, M_PI / 2, 0},
      {"z axis", TVector3(0, 0, 5), 5, 0, 0, 0, 1},
      {"minus z", TVector3(0, 0, -5), 5, 0, 0, M_PI, -1},
      {"diagonal", TVector3(1, 1, std::sqrt(2.0)), 2, std::sqrt(2.0), M_PI / 4, M_PI / 4, std::sqrt(0.5)},
      {"second quadrant", TVector3(-1, 1, 0), std::sqrt(2.0), std::sqrt(2.0), 3 * M_PI / 4, M_PI / 2, 0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(c.v.Mag(), c.mag, 1e-15) << c.what;
    EXPECT_NEAR(c.v.Mag2(), c.mag * c.mag, 1e-14) << c.what;
    EXPECT_NEAR(c.v.Perp(), c.perp, 1e-15) << c.what;
    EXPECT_NEAR(c.v.Phi(), c.phi, 1e-15) << c.what;
    EXPECT_NEAR(c.v.Theta(), c.theta, 1e-15) << c.what;
    EXPECT_NEAR(c.v.CosTheta(), c.cosTheta, 1e-15) << c.what;
  }
}

TEST(TVector3, ArithmeticProductsAndUnit) {
  const TVector3 a(1, 2, 3), b(4, -5, 6);
  EXPECT_EQ(a + b, TVector3(5, -3, 9));
  EXPECT_EQ(a - b, TVector3(-3, 7, -3));
  EXPECT_EQ(-a, TVector3(-1, -2, -3));
  EXPECT_EQ(2.0 * a, TVector3(2, 4, 6));
  EXPECT_EQ(a * 2.0, TVector3(2, 4, 6));
  EXPECT_DOUBLE_EQ(a * b, 4 - 10 + 18);
  EXPECT_DOUBLE_EQ(a.Dot(b), 12);
  EXPECT_EQ(a.Cross(b), TVector3(2 * 6 - 3 * -5, 3 * 4 - 1 * 6, 1 * -5 - 2 * 4));
  TVector3 c = a;
  c += b;
  c -= a;
  c *= 0.5;
  EXPECT_EQ(c, TVector3(2, -2.5, 3));
  EXPECT_NE(c, a);
  EXPECT_EQ(TVector3().Unit(), TVector3());
  EXPECT_NEAR(a.Unit().Mag(), 1, 1e-15);
  EXPECT_NEAR(TVector3(3, 4, 12).Perp(TVector3(0, 0, 1)), 5, 1e-15);
  EXPECT_NEAR(TVector3(3, 4, 12).Perp(TVector3()), 13, 1e-15);
  const double arr[3] = {7, 8, 9};
  EXPECT_EQ(TVector3(arr), TVector3(7, 8, 9));
  EXPECT_EQ(a(0) + a[1] + a.z(), 6);
  TVector3 d;
  d.SetXYZ(1, 2, 3);
  d[2] = 4;
  EXPECT_EQ(d, TVector3(1, 2, 4));
}

TEST(TVector3, AngleIsClampedAndZeroSafe) {
  struct Case {
    const char* what;
    TVector3 a, b;
    double want;
  } cases[] = {
      {"orthogonal", TVector3(1, 0, 0), TVector3(0, 1, 0), M_PI / 2},
      {"parallel, rounding above 1", TVector3(0.1, 0.2, 0.3), TVector3(0.3, 0.6, 0.9), 0},
      {"antiparallel", TVector3(1, 1, 1), TVector3(-2, -2, -2), M_PI},
      {"zero first", TVector3(), TVector3(1, 0, 0), 0},
      {"zero second", TVector3(1, 0, 0), TVector3(), 0},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.a.Angle(c.b), c.want, 1e-7) << c.what;
}

TEST(TVector3, RotationsFollowTheRightHandRule) {
  struct Case {
    const char* what;
    void (TVector3::*rotate)(Double_t);
    TVector3 in, out;
  } cases[] = {
      {"x: y -> z", &TVector3::RotateX, TVector3(0, 1, 0), TVector3(0, 0, 1)},
      {"y: z -> x", &TVector3::RotateY, TVector3(0, 0, 1), TVector3(1, 0, 0)},
      {"z: x -> y", &TVector3::RotateZ, TVector3(1, 0, 0), TVector3(0, 1, 0)},
  };
  for (const Case& c : cases) {
    TVector3 v = c.in;
    (v.*c.rotate)(M_PI / 2);
    EXPECT_NEAR((v - c.out).Mag(), 0, 1e-15) << c.what;
  }
}

TEST(TVector3, BadIndexReportsAndReturnsZero) {
  testing::internal::CaptureStderr();
  const TVector3 v(1, 2, 3);
  EXPECT_EQ(v(3), 0);
  EXPECT_EQ(v[-1], 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error in <TVector3::operator()(i)>: bad index (3) returning 0\n"
            "Error in <TVector3::operator()(i)>: bad index (-1) returning 0\n");
}

TEST(TVector3, PrintsAsRoot) {
  testing::internal::CaptureStdout();
  TVector3(1, 2, 3).Print();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "TVector3 A 3D physics vector (x,y,z)=(1.000000,2.000000,3.000000) "
            "(rho,theta,phi)=(3.741657,36.699225,63.434949)\n");
}

TEST(TLorentzVector, MassesIncludingSpaceLike) {
  struct Case {
    const char* what;
    TLorentzVector p;
    double m2, m;
  } cases[] = {
      {"at rest", TLorentzVector(0, 0, 0, 0.105), 0.105 * 0.105, 0.105},
      {"massless", TLorentzVector(3, 4, 0, 5), 0, 0},
      {"time-like", TLorentzVector(1, 2, 2, 5), 16, 4},
      {"space-like gives -sqrt(-m2)", TLorentzVector(3, 4, 0, 3), -16, -4},
      {"zero", TLorentzVector(), 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(c.p.M2(), c.m2, 1e-14) << c.what;
    EXPECT_NEAR(c.p.Mag2(), c.m2, 1e-14) << c.what;
    EXPECT_NEAR(c.p.M(), c.m, 1e-14) << c.what;
    EXPECT_NEAR(c.p.Mag(), c.m, 1e-14) << c.what;
  }
}

TEST(TLorentzVector, ComponentsArithmeticAndKinematics) {
  TLorentzVector p(TVector3(1, 2, 2), 5);
  EXPECT_EQ(p.Px(), 1);
  EXPECT_EQ(p.Y(), 2);
  EXPECT_EQ(p.E(), 5);
  EXPECT_EQ(p.T(), 5);
  EXPECT_EQ(p.Vect(), TVector3(1, 2, 2));
  EXPECT_DOUBLE_EQ(p.P(), 3);
  EXPECT_DOUBLE_EQ(p.Pt(), std::sqrt(5.0));
  EXPECT_DOUBLE_EQ(p.Perp(), std::sqrt(5.0));
  EXPECT_DOUBLE_EQ(p.Theta(), TVector3(1, 2, 2).Theta());
  EXPECT_DOUBLE_EQ(p.CosTheta(), 2.0 / 3);
  EXPECT_DOUBLE_EQ(p.Angle(TVector3(1, 2, 2)), 0);
  EXPECT_DOUBLE_EQ(p.Beta(), 0.6);
  EXPECT_DOUBLE_EQ(p.Gamma(), 1.25);
  EXPECT_EQ(p.BoostVector(), TVector3(0.2, 0.4, 0.4));
  const TLorentzVector q(0, 0, 1, 2);
  EXPECT_DOUBLE_EQ(p.Dot(q), 10 - 2);
  EXPECT_DOUBLE_EQ(p * q, 8);
  EXPECT_EQ(p + q, TLorentzVector(1, 2, 3, 7));
  EXPECT_EQ(p - q, TLorentzVector(1, 2, 1, 3));
  EXPECT_EQ(2.0 * q, TLorentzVector(0, 0, 2, 4));
  TLorentzVector r;
  r.SetPxPyPzE(1, 1, 1, 2);
  r += q;
  r -= q;
  EXPECT_EQ(r, TLorentzVector(1, 1, 1, 2));
  r.SetVect(TVector3(0, 0, 0));
  r.SetE(1);
  EXPECT_EQ(r, TLorentzVector(0, 0, 0, 1));
  TLorentzVector boosted(0, 0, 0, 1);
  boosted.Boost(0, 0, 0.6);
  EXPECT_NEAR(boosted.E(), 1.25, 1e-15);
  EXPECT_NEAR(boosted.Pz(), 0.75, 1e-15);
  EXPECT_NEAR(boosted.M(), 1, 1e-15);
}
