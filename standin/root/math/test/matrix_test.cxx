// Matrices: construction orders, products, inversion by LU with its singular cases (the
// three-DCM timing system solved to offsets 2, -3, -6) and the error paths.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TDecompLU.h"
#include "TError.h"
#include "TMatrixD.h"
#include "TRandom3.h"
#include "TVectorD.h"

namespace {
// The system of three DCMs with DCM 1 held at 2 ns, pair (1,2) mean 5 ns, pair (2,3) mean 3 ns.
TMatrixD ThreeDcmSystem(bool withThirdPair) {
  const double rows[] = {1, 0, 0,                                          //
                         -2, 4, -2,                                        //
                         0, withThirdPair ? -2.0 : 0.0, withThirdPair ? 2.0 : 0.0};
  return TMatrixD(3, 3, rows);
}

std::string Captured(void (*body)()) {
  testing::internal::CaptureStderr();
  body();
  return testing::internal::GetCapturedStderr();
}
}  // namespace

TEST(TMatrixD, ConstructionAndElementOrder) {
  const double data[] = {1, 2, 3, 4, 5, 6};
  const TMatrixD rowMajor(2, 3, data);
  const TMatrixD colMajor(3, 2, data, "F");
  EXPECT_EQ(rowMajor(0, 2), 3);
  EXPECT_EQ(rowMajor[1][0], 4);
  EXPECT_EQ(colMajor(0, 1), 4);  // column 1 starts at data[3]
  EXPECT_EQ(colMajor(2, 0), 3);
  EXPECT_EQ(TMatrixD(TMatrixD::kTransposed, rowMajor), colMajor);
  TMatrixD zero(2, 2);
  EXPECT_EQ(zero(1, 1), 0);
  const TMatrixD unit(TMatrixD::kUnit, zero);
  EXPECT_EQ(unit(0, 0), 1);
  EXPECT_EQ(unit(0, 1), 0);
  TMatrixD t(rowMajor);
  t.T();
  EXPECT_EQ(t, colMajor);
  EXPECT_EQ(t.GetNrows(), 3);
  TMatrixD m(2, 2);
  m[0][1] = 7;
  m(1, 0) = 8;
  EXPECT_EQ(m.GetMatrixArray()[1], 7);
  EXPECT_EQ(m.GetMatrixArray()[2], 8);
}

TEST(TMatrixD, ProductsSumsAndVectors) {
  const double a[] = {1, 2, 3, 4};
  const double b[] = {0, 1, 1, 0};
  const TMatrixD A(2, 2, a), B(2, 2, b);
  const double ab[] = {2, 1, 4, 3};
  EXPECT_EQ(A * B, TMatrixD(2, 2, ab));
  const double sum[] = {1, 3, 4, 4};
  EXPECT_EQ(A + B, TMatrixD(2, 2, sum));
  EXPECT_EQ((A - B) + B, A);
  EXPECT_EQ(2.0 * A, A + A);
  TMatrixD C(A);
  C *= B;
  EXPECT_EQ(C, A * B);
  TVectorD v(2);
  v(0) = 1;
  v[1] = -1;
  const TVectorD w = A * v;
  EXPECT_EQ(w(0), -1);
  EXPECT_EQ(w(1), -1);
  EXPECT_EQ(v * v, 2);
  // U·S·T·v with rectangular factors.
  const double u[] = {1, 0, 0, 1, 1, 1};
  const TMatrixD U(3, 2, u);
  const TVectorD x = U * (A * v);
  ASSERT_EQ(x.GetNrows(), 3);
  EXPECT_EQ(x(2), -2);
}

TEST(TDecompLU, SolvesTheThreeDcmSystem) {
  TDecompLU lu(ThreeDcmSystem(true), 0.0, 1);
  ASSERT_TRUE(lu.Decompose());
  TVectorD b(3);
  b(0) = 2;
  b(1) = 2 * 3 - 2 * 5;
  b(2) = -2 * 3;
  TMatrixD inverse = lu.Invert();
  const TVectorD offsets = inverse * b;
  const double want[] = {2, -3, -6};
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(offsets(i), want[i], 1e-12) << i;
  TVectorD solved(b);
  ASSERT_TRUE(lu.Solve(solved));
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(solved(i), want[i], 1e-12) << i;
  TMatrixD inPlace = ThreeDcmSystem(true);
  double det = 0;
  inPlace.Invert(&det);
  EXPECT_TRUE(inPlace.IsValid());
  EXPECT_NEAR(det, 1 * (4 * 2 - 4), 1e-12);
  EXPECT_NEAR((inPlace * b)(2), -6, 1e-12);
}

TEST(TDecompLU, SingularSystemsFailAsDocumented) {
  // A DCM without any pair leaves its row all zero.
  EXPECT_EQ(Captured([] { EXPECT_FALSE(TDecompLU(ThreeDcmSystem(false)).Decompose()); }),
            "Error in <TDecompLU::DecomposeLUCrout>: matrix is singular: row 2 is zero\n");
  // Dependent rows give a zero pivot.
  EXPECT_EQ(Captured([] {
              const double rows[] = {1, 2, 2, 4};
              TDecompLU lu(TMatrixD(2, 2, rows));
              EXPECT_FALSE(lu.Decompose());
              TVectorD b(2);
              EXPECT_FALSE(lu.Solve(b));
            }),
            "Error in <TDecompLU::DecomposeLUCrout>: matrix is singular\n");
  // A pivot below an explicit tolerance.
  const double tiny[] = {1, 0, 0, 1e-9};
  testing::internal::CaptureStderr();
  EXPECT_FALSE(TDecompLU(TMatrixD(2, 2, tiny), 1e-6).Decompose());
  EXPECT_TRUE(TDecompLU(TMatrixD(2, 2, tiny)).Decompose());
  testing::internal::GetCapturedStderr();
  // In-place inversion of a singular matrix: one message, NaN, invalid, det = 0.
  EXPECT_EQ(Captured([] {
              TMatrixD m = ThreeDcmSystem(false);
              double det = 5;
              m.Invert(&det);
              EXPECT_FALSE(m.IsValid());
              EXPECT_TRUE(std::isnan(m(0, 0)));
              EXPECT_EQ(det, 0);
            }),
            "Error in <TDecompLU::InvertLU>: matrix is singular: row 2 is zero\n");
}

TEST(TDecompLU, SixBySixInverseTimesOriginalIsUnit) {
  TRandom3 rnd(6);
  TMatrixD m(6, 6);
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) m(i, j) = rnd.Uniform(-1, 1) + (i == j ? 3 : 0);
  const TMatrixD inverse(TMatrixD::kInverted, m);
  const TMatrixD product = inverse * m;
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) EXPECT_NEAR(product(i, j), i == j ? 1 : 0, 1e-13) << i << "," << j;
  TDecompLU lu(m);
  EXPECT_NEAR(lu.Determinant() * TMatrixD(inverse).Determinant(), 1, 1e-12);
  TVectorD b(6);
  for (int i = 0; i < 6; ++i) b(i) = i + 1;
  TVectorD xt(b);
  ASSERT_TRUE(lu.TransSolve(xt));
  const TVectorD back = TMatrixD(TMatrixD::kTransposed, m) * xt;
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(back(i), b(i), 1e-12);
}

TEST(TMatrixD, BadIndicesAndShapesReportWithoutAborting) {
  const std::string messages = Captured([] {
    TMatrixD m(2, 2);
    EXPECT_TRUE(std::isnan(static_cast<const TMatrixD&>(m)(2, 0)));
    m(0, 5) = 1;  // goes to a scratch element
    EXPECT_EQ(m.E2Norm(), 0);
    EXPECT_TRUE(std::isnan(static_cast<const TMatrixD&>(m)[0][-1]));
    const TMatrixD bad = m * TMatrixD(3, 1);
    EXPECT_FALSE(bad.IsValid());
    TVectorD v(2);
    EXPECT_TRUE(std::isnan(static_cast<const TVectorD&>(v)(2)));
  });
  EXPECT_EQ(messages,
            "Error in <TMatrixT::operator()>: Request row(2) outside matrix range of 0 - 1\n"
            "Error in <TMatrixT::operator()>: Request column(5) outside matrix range of 0 - 1\n"
            "Error in <TMatrixTRow::operator[]>: Request index(-1) outside range of 0 - 1\n"
            "Error in <operator*(const TMatrixT&,const TMatrixT&)>: A rows and B columns incompatible (2 x 2 times 3 "
            "x 1)\n"
            "Error in <TVectorT::operator()>: Request index(2) outside range of 0 - 1\n");
}

TEST(TMatrixD, ClassNamesForFiles) {
  EXPECT_STREQ(TMatrixD(1, 1).ClassName(), "TMatrixT<double>");
  EXPECT_STREQ(TVectorD(1).ClassName(), "TVectorT<double>");
  EXPECT_TRUE(TMatrixD(1, 1).InheritsFrom("TMatrixTBase<double>"));
  EXPECT_EQ(TMatrixD::Class()->GetClassVersion(), 4);
}
