// The H-matrix method without a job: the fraction vectors (first plane, layers, core cells,
// transverse window), the chi-squares against identity fixtures, the files read and written, the
// pseudo-inverse of a singular covariance, the building study's sums and the record's defaults.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HMatrixE/HMPid.h"
#include "HMatrixE/func/HMatrix.h"
#include "cetlib_except/exception.h"

namespace {

using hme::BuildFractions;

hme::HMatrices Identity() {
  hme::HMatrices m;
  const auto eye = [](int n) {
    std::vector<double> h(static_cast<std::size_t>(n * n), 0.0);
    for (int i = 0; i < n; ++i) h[static_cast<std::size_t>(n * i + i)] = 1;
    return h;
  };
  m.longH = eye(21), m.transH = eye(42), m.combH = eye(55);
  m.longMeans.assign(21, 0), m.transMeans.assign(42, 0), m.combMeans.assign(55, 0);
  return m;
}

double SumSquares(const double* x, int n) {
  double s = 0;
  for (int i = 0; i < n; ++i) s += x[i] * x[i];
  return s;
}

TEST(Fractions, LayersCoreCellsAndChiSquares) {
  // Plane 10 first above 0.005 (plane 9 holds 0.001): layer 0 starts at plane 9.
  const std::vector<int> planes = {9, 10, 12, 15, 16, 16, 16, 30, 40};
  const std::vector<int> cells = {50, 50, 50, 50, 50, 54, 46, 51, 50};
  const std::vector<double> e = {0.001, 1, 1, 2, 1, 0.5, 0.5, 1, 1};
  const hme::Fractions f = BuildFractions(planes, cells, e);
  EXPECT_EQ(f.firstPlane, 9);
  EXPECT_DOUBLE_EQ(f.etot, 8.001);
  // Layer 2 = planes 15-17 (2 + 1 + 0.5 + 0.5), layer 7 = planes 30-32.
  EXPECT_DOUBLE_EQ(f.L[2] * f.etot, 4);
  EXPECT_DOUBLE_EQ(f.ttot, 5);
  // Plane 16's core is cell 50: cells 54 and 46 are 4 away, in the layer and ttot only.
  EXPECT_DOUBLE_EQ(f.T[3] * f.ttot, 3);     // layer 2, offset 0: planes 15 and 16
  EXPECT_DOUBLE_EQ(f.T[38] * f.ttot, 1);  // layer 7, offset 0: plane 30 is its own core
  const auto chi = hme::ChiSquares(f, Identity());
  EXPECT_DOUBLE_EQ(chi[0], 0.1 + SumSquares(f.L.data(), 21));
  EXPECT_DOUBLE_EQ(chi[2], 0.1 + SumSquares(f.T.data(), 42));
  EXPECT_DOUBLE_EQ(chi[1], 0.1 + SumSquares(f.C.data(), 55));
}

TEST(Fractions, SpecialCases) {
  struct Case {
    const char* what;
    std::vector<int> planes, cells;
    std::vector<double> e;
    std::array<double, 3> chi;  // NaN: 0.1 + sum of squares of L (longitudinal), or = longitudinal
  };
  const double kL = -1;  // marks "the longitudinal value"
  const std::vector<Case> cases = {
      {"empty", {}, {}, {}, {0.1, 0.1, 0.1}},
      {"all energy in layer 0", {5, 6}, {3, 3}, {1, 1}, {0.1, 0.1, 0.1}},
      {"nothing in layers 2-7: transverse 0.1, combined = longitudinal", {5, 6, 40}, {3, 3, 3}, {1, 1, 1},
       {kL, kL, 0.1}},
  };
  for (const auto& c : cases) {
    const hme::Fractions f = BuildFractions(c.planes, c.cells, c.e);
    const auto chi = hme::ChiSquares(f, Identity());
    const double l = 0.1 + SumSquares(f.L.data(), 21);
    for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(chi[static_cast<std::size_t>(k)], c.chi[k] == kL ? l : c.chi[k]) << c.what << " " << k;
  }
  // No plane above 0.005: the layers start at plane 0.
  EXPECT_EQ(BuildFractions({3, 7}, {1, 1}, {0.001, 0.002}).firstPlane, 0);
  // Planes and cells beyond the table are ignored.
  EXPECT_DOUBLE_EQ(BuildFractions({10, 1000, 10}, {1, 1, 400}, {1, 5, 5}).etot, 1);
}

TEST(Files, ReadWriteAndErrors) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "hmatrix_files_test";
  std::filesystem::create_directories(dir);
  const std::vector<double> v = {0.1, 1.0 / 3, -2e-300, 12345.678901234567};
  hme::WriteNumbers((dir / "m.txt").string(), v, 2);
  EXPECT_EQ(hme::ReadNumbers((dir / "m.txt").string(), 4, "x"), v);  // %.17g reads back exactly
  try {
    hme::ReadNumbers((dir / "m.txt").string(), 5, "x");
    ADD_FAILURE();
  } catch (const cet::exception& e) {
    EXPECT_EQ(e.category(), "UnresolvedMatrix");
    EXPECT_NE(std::string(e.what()).find("m.txt holds 4 readable numbers where 5 are needed"), std::string::npos);
  }
  try {
    hme::ReadNumbers("", 5, "Can not open Long HMatrix file ");
    ADD_FAILURE();
  } catch (const cet::exception& e) {
    EXPECT_NE(std::string(e.what()).find("Can not open Long HMatrix file !"), std::string::npos) << e.what();
  }
  EXPECT_THROW(hme::WriteNumbers((dir / "no/such/dir/m.txt").string(), v, 2), cet::exception);
  std::filesystem::remove_all(dir);
}

TEST(PseudoInverse, SingularCovarianceOfFractions) {
  // Three fractions summing to one (singular) and a bin that never sees energy.
  hme::Moments m(4);
  const std::vector<std::array<double, 4>> xs = {{0.5, 0.3, 0.2, 0}, {0.4, 0.4, 0.2, 0}, {0.6, 0.1, 0.3, 0},
                                                 {0.3, 0.3, 0.4, 0}};
  for (const auto& x : xs) m.Add(x.data());
  EXPECT_EQ(m.Count(), 4);
  EXPECT_DOUBLE_EQ(m.Means()[0], 0.45);
  const std::vector<double> c = m.Covariance(), p = hme::PseudoInverse(c, 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(p[static_cast<std::size_t>(4 * i + 3)], 0.0);
  // C P C = C (the defining property on the live bins).
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double cpc = 0;
      for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 4; ++b)
          cpc += c[static_cast<std::size_t>(4 * i + a)] * p[static_cast<std::size_t>(4 * a + b)] *
                 c[static_cast<std::size_t>(4 * b + j)];
      EXPECT_NEAR(cpc, c[static_cast<std::size_t>(4 * i + j)], 1e-12);
    }
}

TEST(BuildingSums, PlaneAndCellWindows) {
  struct Case {
    const char* what;
    int plane, cell;
    bool inS04, inTtot;
    int uBin;  // -1: no transverse bin
  };
  const std::vector<Case> cases = {
      {"plane 60: etot and L5 only", 60, 30, false, false, -1},
      {"plane 12 cell 35: ttot and T6 only", 12, 35, true, true, -1},
      {"plane 13 cell 29: ttot and T6 only", 13, 29, true, true, -1},
      {"plane 12 cell 29", 12, 29, true, true, 0},
      {"plane 19 cell 52", 19, 52, true, true, 5},
      {"plane 20 cell 30", 20, 30, true, false, -1},
  };
  for (const auto& c : cases) {
    const hme::BuildingSums s = hme::SumBuildingHits({c.plane}, {c.cell}, {2.0});
    EXPECT_EQ(s.etot, 2) << c.what;
    EXPECT_EQ(s.S[5], 2) << c.what;
    EXPECT_EQ(s.S[0] + s.S[1] + s.S[2] + s.S[3] + s.S[4], c.inS04 ? 2 : 0) << c.what;
    EXPECT_EQ(s.ttot, c.inTtot ? 2 : 0) << c.what;
    EXPECT_EQ(s.U[6], s.ttot) << c.what;
    double u = 0;
    for (int k = 0; k < 6; ++k) u += s.U[k];
    EXPECT_EQ(u, c.uBin >= 0 ? 2 : 0) << c.what;
    if (c.uBin >= 0) EXPECT_EQ(s.U[c.uBin], 2) << c.what;
  }
}

TEST(HMPid, Defaults) {
  hme::HMPid p;
  EXPECT_EQ(p.LongChi2(), -1);
  EXPECT_EQ(p.TransChi2(), -1);
  EXPECT_EQ(p.CombChi2(), -1);
  EXPECT_EQ(p.MIPHits(), 0);
  p.SetCombChi2(2.5);
  EXPECT_EQ(p.CombChi2(), 2.5);
}

}  // namespace
