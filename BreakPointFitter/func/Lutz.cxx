#include "BreakPointFitter/func/Lutz.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <Eigen/Dense>

#include "BreakPointFitter/func/BPException.h"

namespace bpfit {

Lutz::Lutz(unsigned int n, unsigned int N)
    : fZ(n, 0), fX(n, 0), fSigX(n, 0), fS(N, 0), fSigAlpha(N, 0), fAlpha(N, 0) {
}

void Lutz::SetMeasurement(unsigned int i, double z, double x, double sigx) {
  if (i >= fZ.size())
    BP_THROW(BPException::kINDEX, i);
  for (double v : {z, x, sigx}) {
    if (!std::isfinite(v))
      BP_THROW(BPException::kNAN, v);
  }
  if (!(sigx > 0))
    BP_THROW(BPException::kSIGX, sigx);
  fZ[i] = z;
  fX[i] = x;
  fSigX[i] = sigx;
}

void Lutz::SetScatteringPlane(unsigned int j, double s, double sigalpha) {
  if (j >= fS.size())
    BP_THROW(BPException::kINDEX, j);
  for (double v : {s, sigalpha}) {
    if (!std::isfinite(v))
      BP_THROW(BPException::kNAN, v);
  }
  if (!(sigalpha > 0))
    BP_THROW(BPException::kSIGSJ, sigalpha);
  fS[j] = s;
  fSigAlpha[j] = sigalpha;
}

void Lutz::Fit(double *a, double *b, double *alpha, double *c) {
  const std::size_t n = fZ.size(), N = fS.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (!(fSigX[i] > 0))
      BP_THROW(BPException::kSIGX, fSigX[i]);
  }
  for (std::size_t j = 0; j < N; ++j) {
    if (!(fSigAlpha[j] > 0))
      BP_THROW(BPException::kSIGSJ, fSigAlpha[j]);
  }
  if (n < 2)
    BP_THROW(BPException::kNn, static_cast<double>(n));

  // Work about the weighted mean z for a well-conditioned system.
  double sw = 0, swz = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double w = 1 / (fSigX[i] * fSigX[i]);
    sw += w;
    swz += w * fZ[i];
  }
  const double z0 = swz / sw;

  // Suffix sums over measurements in z order: plane j sees every measurement
  // with z > s_j, and sum_i w (z_i - s_j)(z_i - s_k) = S_zz - (s_j + s_k) S_z +
  // s_j s_k S_1 over them.
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(),
            [&](std::size_t p, std::size_t q) { return fZ[p] < fZ[q]; });
  std::vector<double> zs(n);
  struct Sums {
    double w = 0, z = 0, zz = 0, x = 0, zx = 0;
  };
  std::vector<Sums> suffix(n + 1);
  for (std::size_t k = n; k-- > 0;) {
    const std::size_t i = order[k];
    const double w = 1 / (fSigX[i] * fSigX[i]), z = fZ[i] - z0, x = fX[i];
    zs[k] = fZ[i];
    suffix[k] = {suffix[k + 1].w + w, suffix[k + 1].z + w * z,
                 suffix[k + 1].zz + w * z * z, suffix[k + 1].x + w * x,
                 suffix[k + 1].zx + w * z * x};
  }
  std::vector<Sums> seen(N); // the sums over the measurements beyond each plane
  for (std::size_t j = 0; j < N; ++j) {
    const std::size_t first =
        std::upper_bound(zs.begin(), zs.end(), fS[j]) - zs.begin();
    seen[j] = suffix[first];
  }

  const std::size_t m = N + 2;
  Eigen::MatrixXd M = Eigen::MatrixXd::Zero(m, m);
  Eigen::VectorXd r = Eigen::VectorXd::Zero(m);
  const Sums &all = suffix[0];
  M(0, 0) = all.w;
  M(0, 1) = M(1, 0) = all.z;
  M(1, 1) = all.zz;
  r(0) = all.x;
  r(1) = all.zx;
  for (std::size_t j = 0; j < N; ++j) {
    const Sums &q = seen[j];
    const double sj = fS[j] - z0;
    // Columns of a, b against alpha_j: w (z - s_j) and w z (z - s_j).
    M(0, j + 2) = M(j + 2, 0) = q.z - sj * q.w;
    M(1, j + 2) = M(j + 2, 1) = q.zz - sj * q.z;
    r(j + 2) = q.zx - sj * q.x;
    for (std::size_t k = j; k < N; ++k) {
      const double sk = fS[k] - z0;
      // Both planes see the measurements beyond the later one.
      const Sums &u = fS[k] >= fS[j] ? seen[k] : seen[j];
      double v = u.zz - (sj + sk) * u.z + sj * sk * u.w;
      if (k == j)
        v += 1 / (fSigAlpha[j] * fSigAlpha[j]);
      M(j + 2, k + 2) = M(k + 2, j + 2) = v;
    }
  }
  const Eigen::LLT<Eigen::MatrixXd> llt(M);
  if (llt.info() != Eigen::Success)
    BP_THROW(BPException::kNn, static_cast<double>(n));
  const Eigen::VectorXd theta = llt.solve(r);
  if (!theta.allFinite())
    BP_THROW(BPException::kNn, static_cast<double>(n));
  // A near-singular straight-line part (all z equal) passes Cholesky with a
  // tiny pivot.
  const double det2 = all.w * all.zz - all.z * all.z;
  if (!(det2 > 1e-12 * all.w * (all.zz + 1)))
    BP_THROW(BPException::kNn, static_cast<double>(n));

  fB = theta(1);
  fA = theta(0) - fB * z0;
  for (std::size_t j = 0; j < N; ++j)
    fAlpha[j] = theta(j + 2);
  if (a)
    *a = fA;
  if (b)
    *b = fB;
  if (alpha)
    std::copy(fAlpha.begin(), fAlpha.end(), alpha);
  if (c)
    *c = Chi2XI() + Chi2Beta();
}

double Lutz::X(double z) const {
  double x = fA + fB * z;
  for (std::size_t j = 0; j < fS.size(); ++j) {
    if (z > fS[j])
      x += fAlpha[j] * (z - fS[j]);
  }
  return x;
}

double Lutz::Chi2XIi(unsigned int i) const {
  if (i >= fZ.size())
    BP_THROW(BPException::kINDEX, i);
  const double d = (fX[i] - X(fZ[i])) / fSigX[i];
  return d * d;
}

double Lutz::Chi2XI() const {
  double c = 0;
  for (unsigned int i = 0; i < fZ.size(); ++i)
    c += Chi2XIi(i);
  return c;
}

double Lutz::Chi2Beta() const {
  double c = 0;
  for (std::size_t j = 0; j < fS.size(); ++j) {
    const double d = fAlpha[j] / fSigAlpha[j];
    c += d * d;
  }
  return c;
}

} // namespace bpfit
