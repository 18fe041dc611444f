#include "HMatrixE/func/HMatrix.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include <Eigen/Dense>

#include "cetlib_except/exception.h"

namespace hme {

Fractions BuildFractions(const std::vector<int>& planes, const std::vector<int>& cells,
                         const std::vector<double>& energies) {
  Fractions f;
  if (planes.empty()) return f;
  f.empty = false;
  // The accepted hits ordered by (plane, cell): per-plane and per-cell sums are runs of this list.
  std::vector<std::size_t> order;
  order.reserve(planes.size());
  for (std::size_t i = 0; i < planes.size(); ++i)
    if (planes[i] >= 0 && cells[i] >= 0 && planes[i] < kMaxPlanes && cells[i] < kMaxCells) order.push_back(i);
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return planes[a] != planes[b] ? planes[a] < planes[b] : cells[a] < cells[b];
  });
  int first = 1;
  for (std::size_t k = 0; k < order.size();) {
    const int p = planes[order[k]];
    double sum = 0;
    for (; k < order.size() && planes[order[k]] == p; ++k) sum += energies[order[k]];
    if (sum > 0.005) {
      first = p;
      break;
    }
  }
  if (first > 0) --first;
  f.firstPlane = first;
  // Core cell of each plane of the first 50: strictly the largest cell sum, starting from 0
  // (the lowest cell wins a tie, as cells come in increasing order).
  std::array<int, 50> core{};
  for (std::size_t k = 0; k < order.size();) {
    const int p = planes[order[k]];
    if (p < first || p >= first + 50) {
      for (; k < order.size() && planes[order[k]] == p; ++k) {}
      continue;
    }
    double bestSum = 0;
    int best = 0;
    while (k < order.size() && planes[order[k]] == p) {
      const int c = cells[order[k]];
      double sum = 0;
      for (; k < order.size() && planes[order[k]] == p && cells[order[k]] == c; ++k) sum += energies[order[k]];
      if (sum > bestSum) best = c, bestSum = sum;
    }
    core[static_cast<std::size_t>(p - first)] = best;
  }
  std::array<double, kLongBins> L{};
  std::array<double, kTransBins> T{};
  for (std::size_t i = 0; i < planes.size(); ++i) {
    const int p = planes[i], c = cells[i];
    if (p < 0 || c < 0 || p >= kMaxPlanes || c >= kMaxCells || p < first) continue;
    const int k = (p - first) / 3;
    if (k > 20) continue;
    L[static_cast<std::size_t>(k)] += energies[i];
    f.etot += energies[i];
    if (k >= 2 && k <= 7) {
      f.ttot += energies[i];
      const int d = c - core[static_cast<std::size_t>(p - first)];
      if (d >= -3 && d <= 3) T[static_cast<std::size_t>(7 * (k - 2) + d + 3)] += energies[i];
    }
  }
  std::size_t n = 0;
  f.C[n++] = L[0];
  f.C[n++] = L[1];
  for (int b = 1; b <= 5; ++b) f.C[n++] = T[static_cast<std::size_t>(b)];
  for (int b = 7; b <= 41; ++b) f.C[n++] = T[static_cast<std::size_t>(b)];
  for (int k = 8; k <= 20; ++k) f.C[n++] = L[static_cast<std::size_t>(k)];
  if (f.etot != 0) {
    for (auto& v : L) v /= f.etot;
    for (auto& v : f.C) v /= f.etot;
  }
  const double tnorm = f.ttot < 0.025 ? 0.05 : f.ttot;
  for (auto& v : T) v /= tnorm;
  f.L = L;
  f.T = T;
  return f;
}

double ChiSquare(const double* x, const std::vector<double>& mean, const std::vector<double>& h, int n) {
  double chi2 = 0.1;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      chi2 += (x[j] - mean[static_cast<std::size_t>(j)]) * h[static_cast<std::size_t>(n * i + j)] *
              (x[i] - mean[static_cast<std::size_t>(i)]);
  return chi2;
}

std::array<double, 3> ChiSquares(const Fractions& f, const HMatrices& m) {
  if (f.empty || f.L[0] == 1) return {0.1, 0.1, 0.1};
  const double l = ChiSquare(f.L.data(), m.longMeans, m.longH, kLongBins);
  double t = ChiSquare(f.T.data(), m.transMeans, m.transH, kTransBins);
  double c = ChiSquare(f.C.data(), m.combMeans, m.combH, kCombBins);
  if (f.ttot == 0 || f.T[3] == 1) t = 0.1, c = l;
  return {l, c, t};
}

std::vector<double> ReadNumbers(const std::string& path, std::size_t count, const std::string& openMessage) {
  std::ifstream in(path);
  if (path.empty() || !in) throw cet::exception("UnresolvedMatrix") << openMessage << path << "!\n";
  std::vector<double> v;
  v.reserve(count);
  double x = 0;
  while (v.size() < count && in >> x) v.push_back(x);
  if (v.size() < count)
    throw cet::exception("UnresolvedMatrix") << "The H-matrix file " << path << " holds " << v.size()
                                             << " readable numbers where " << count << " are needed\n";
  return v;
}

void WriteNumbers(const std::string& path, const std::vector<double>& values, std::size_t columns) {
  std::ofstream out(path);
  if (!out) throw cet::exception("HMatrixMaker") << "cannot write the H-matrix file " << path << "\n";
  char buf[40];
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%.17g", values[i]);
    out << buf << ((i + 1) % columns == 0 ? '\n' : ' ');
  }
  if (!out) throw cet::exception("HMatrixMaker") << "cannot write the H-matrix file " << path << "\n";
}

std::vector<double> PseudoInverse(const std::vector<double>& cov, int n, double tolerance) {
  double maxVar = 0;
  for (int i = 0; i < n; ++i) maxVar = std::max(maxVar, cov[static_cast<std::size_t>(n * i + i)]);
  std::vector<int> live;
  for (int i = 0; i < n; ++i)
    if (cov[static_cast<std::size_t>(n * i + i)] > tolerance * maxVar) live.push_back(i);
  std::vector<double> out(static_cast<std::size_t>(n * n), 0.0);
  const int m = static_cast<int>(live.size());
  if (m == 0) return out;
  Eigen::MatrixXd a(m, m);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < m; ++j) a(i, j) = cov[static_cast<std::size_t>(n * live[i] + live[j])];
  const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> es(a);
  const Eigen::VectorXd ev = es.eigenvalues();
  const double maxEv = ev.cwiseAbs().maxCoeff();
  Eigen::VectorXd inv(m);
  for (int i = 0; i < m; ++i) inv(i) = ev(i) > tolerance * maxEv ? 1.0 / ev(i) : 0.0;
  const Eigen::MatrixXd p = es.eigenvectors() * inv.asDiagonal() * es.eigenvectors().transpose();
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < m; ++j) out[static_cast<std::size_t>(n * live[i] + live[j])] = p(i, j);
  return out;
}

void Moments::Add(const double* x) {
  ++fCount;
  for (int i = 0; i < fN; ++i) {
    fSum[static_cast<std::size_t>(i)] += x[i];
    for (int j = 0; j < fN; ++j) fSum2[static_cast<std::size_t>(fN * i + j)] += x[i] * x[j];
  }
}

std::vector<double> Moments::Means() const {
  std::vector<double> m(fSum);
  if (fCount > 0)
    for (auto& v : m) v /= static_cast<double>(fCount);
  return m;
}

std::vector<double> Moments::Covariance() const {
  const std::vector<double> m = Means();
  std::vector<double> c(fSum2.size(), 0.0);
  if (fCount == 0) return c;
  for (int i = 0; i < fN; ++i)
    for (int j = 0; j < fN; ++j)
      c[static_cast<std::size_t>(fN * i + j)] = fSum2[static_cast<std::size_t>(fN * i + j)] / static_cast<double>(fCount) -
                                                m[static_cast<std::size_t>(i)] * m[static_cast<std::size_t>(j)];
  return c;
}

}  // namespace hme

namespace hme {

BuildingSums SumBuildingHits(const std::vector<int>& planes, const std::vector<int>& cells,
                             const std::vector<double>& energies) {
  BuildingSums s;
  for (std::size_t i = 0; i < planes.size(); ++i) {
    const int p = planes[i], c = cells[i];
    const double e = energies[i];
    s.etot += e;
    if (p >= 0 && p < 60) s.S[p / 12] += e;
    if (p >= 44 && p < 60) s.groups[(p - 44) / 4] += e;
    if (p >= 12 && p <= 19) {
      s.ttot += e;
      const int lo = p % 2 == 0 ? 29 : 47;
      if (c >= lo && c < lo + 6) s.U[c - lo] += e;
    }
  }
  s.S[5] = s.etot;
  s.U[6] = s.ttot;
  return s;
}

const double kBuildLongMeans[6] = {0.158, 0.398, 0.26, 0.116, 0.044, 1.417};
const double kBuildTransMeans[7] = {0.007, 0.034, 0.382, 0.504, 0.046, 0.002, 0.385};
const double kBuildLongH[6][6] = {{797.5, 538.3, 598.1, 598.4, 819.3, 22.3},   {538.3, 638.1, 560.1, 618.5, 841.9, -0.8},
                                  {598.1, 560.1, 649.3, 550.7, 839.5, 9.5},    {598.4, 618.5, 550.7, 817.1, 686.4, 10.9},
                                  {819.3, 841.9, 839.5, 686.4, 1707.8, -1.1}, {22.3, -0.8, 9.5, 10.9, -1.1, 399.9}};
const double kBuildTransH[7][7] = {{10400.4, 2826.7, 3226.8, 3202.9, 3302.2, 3201.0, 45.9},
                                   {2826.7, 3069.7, 2243.0, 2274.2, 2249.2, 2387.9, -7.4},
                                   {3226.8, 2243.0, 2238.8, 2162.5, 2262.2, 2318.1, -10.9},
                                   {3202.9, 2274.2, 2162.5, 2216.7, 2242.1, 2339.4, -4.5},
                                   {3302.2, 2249.2, 2262.2, 2242.1, 2936.8, 1904.6, -14.4},
                                   {3201.0, 2387.9, 2318.1, 2339.4, 1904.6, 7707.0, 31.0},
                                   {45.9, -7.4, -10.9, -4.5, -14.4, 31.0, 48.6}};

}  // namespace hme
