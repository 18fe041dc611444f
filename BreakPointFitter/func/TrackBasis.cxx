#include "BreakPointFitter/func/TrackBasis.h"

#include <cmath>

#include <Eigen/Dense>

#include "BreakPointFitter/func/BPException.h"

namespace bpfit {

namespace {

constexpr double kCos25 =
    0.90630778703665; // within 25 degrees of +-y: use z for fX1

void CheckInputs(const std::vector<double> &x, const std::vector<double> &y,
                 const std::vector<double> &z, const std::vector<double> &sx,
                 const std::vector<double> &sy, const std::vector<double> &sz) {
  const std::size_t n = x.size();
  if (y.size() != n || z.size() != n || sx.size() != n || sy.size() != n ||
      sz.size() != n) {
    BP_THROW(BPException::kNn, static_cast<double>(n));
  }
  if (n < 2)
    BP_THROW(BPException::kNn, static_cast<double>(n));
  for (std::size_t i = 0; i < n; ++i) {
    for (double v : {x[i], y[i], z[i], sx[i], sy[i], sz[i]}) {
      if (!std::isfinite(v))
        BP_THROW(BPException::kNAN, v);
    }
  }
}

} // namespace

TrackBasis::TrackBasis() : fO(0, 0, 0) { SetAxes(TVector3(0, 0, 1)); }

void TrackBasis::SetOrigin(double x0, double y0, double z0) {
  fO.SetXYZ(x0, y0, z0);
}

void TrackBasis::FindAxis(const std::vector<double> &x,
                          const std::vector<double> &y,
                          const std::vector<double> &z,
                          const std::vector<double> &sx,
                          const std::vector<double> &sy,
                          const std::vector<double> &sz, TVector3 &axis) {
  CheckInputs(x, y, z, sx, sy, sz);
  const std::size_t n = x.size();
  std::vector<double> w(n);
  double sw = 0;
  Eigen::Vector3d mean = Eigen::Vector3d::Zero();
  for (std::size_t i = 0; i < n; ++i) {
    const double var = (sx[i] * sx[i] + sy[i] * sy[i] + sz[i] * sz[i]) / 3;
    w[i] = var > 0 ? 1 / var : 1;
    sw += w[i];
    mean += w[i] * Eigen::Vector3d(x[i], y[i], z[i]);
  }
  mean /= sw;
  Eigen::Matrix3d scatter = Eigen::Matrix3d::Zero();
  for (std::size_t i = 0; i < n; ++i) {
    const Eigen::Vector3d d = Eigen::Vector3d(x[i], y[i], z[i]) - mean;
    scatter += w[i] * d * d.transpose();
  }
  const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver(scatter);
  const Eigen::Vector3d a =
      solver.eigenvectors().col(2).normalized(); // largest eigenvalue
  axis.SetXYZ(a.x(), a.y(), a.z());
  if (-axis.X() + axis.Y() + axis.Z() < 0)
    axis = -axis;
}

void TrackBasis::MakeBasis(const std::vector<double> &x,
                           const std::vector<double> &y,
                           const std::vector<double> &z,
                           const std::vector<double> &sx,
                           const std::vector<double> &sy,
                           const std::vector<double> &sz, double x0, double y0,
                           double z0) {
  TVector3 axis;
  FindAxis(x, y, z, sx, sy, sz, axis);
  SetOrigin(x0, y0, z0);
  SetAxes(axis);
}

void TrackBasis::SetAxes(const TVector3 &z1) {
  fZ1 = z1.Unit();
  const TVector3 ref =
      std::fabs(fZ1.Y()) > kCos25 ? TVector3(0, 0, 1) : TVector3(0, 1, 0);
  fX1 = ref.Cross(fZ1).Unit();
  fY1 = fZ1.Cross(fX1).Unit();
  const TVector3 *rows[3] = {&fX1, &fY1, &fZ1};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      fU[i][j] = (*rows[i])[j];
      fUT[j][i] = fU[i][j];
    }
  }
}

void TrackBasis::DetToTrk(double x, double y, double z, double sx, double sy,
                          double sz, double *xt, double *yt, double *zt,
                          double *sxt, double *syt, double *szt) const {
  const double d[3] = {x - fO.X(), y - fO.Y(), z - fO.Z()};
  const double s2[3] = {sx * sx, sy * sy, sz * sz};
  double *out[3] = {xt, yt, zt};
  double *sout[3] = {sxt, syt, szt};
  for (int i = 0; i < 3; ++i) {
    double r = 0, v = 0;
    for (int j = 0; j < 3; ++j) {
      r += fU[i][j] * d[j];
      v += fU[i][j] * fU[i][j] * s2[j];
    }
    *out[i] = r;
    *sout[i] = std::sqrt(v);
  }
}

void TrackBasis::TrkToDet(double xt, double yt, double zt, double sxt,
                          double syt, double szt, double *x, double *y,
                          double *z, double *sx, double *sy, double *sz) const {
  const double d[3] = {xt, yt, zt};
  const double s2[3] = {sxt * sxt, syt * syt, szt * szt};
  const double o[3] = {fO.X(), fO.Y(), fO.Z()};
  double *out[3] = {x, y, z};
  double *sout[3] = {sx, sy, sz};
  for (int i = 0; i < 3; ++i) {
    double r = o[i], v = 0;
    for (int j = 0; j < 3; ++j) {
      r += fUT[i][j] * d[j];
      v += fUT[i][j] * fUT[i][j] * s2[j];
    }
    *out[i] = r;
    *sout[i] = std::sqrt(v);
  }
}

} // namespace bpfit
