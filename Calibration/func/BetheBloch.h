// Mean energy loss of a muon per unit mass thickness (MeV cm^2/g) as a function of its kinetic
// energy T (MeV): from the tabulated data file or from the Bethe-Bloch formula with the density
// correction. Study toolbox; no module calls it (docs/calibration.md).
#pragma once

#include <string>
#include <vector>

class TGraph;

namespace calib {

enum Material { kPolyethylene = 0 };

class IBetheBloch {
public:
  virtual ~IBetheBloch() = default;
  /// Mean loss at kinetic energy T (MeV), MeV cm^2/g.
  virtual double dEdx(double T) const = 0;
  /// Most probable loss (MeV) in a layer `dist` cm thick of density `localDensity`; 0 here.
  virtual double MPV(double T, double dist, double localDensity) const;
  /// Minimum-ionising loss, MeV cm^2/g.
  virtual double MIP() const = 0;

  /// A new graph (caller owns it) of (T, dEdx(T) x localDensity), T = 1, 1.05, 1.05^2, ... < 1e5.
  TGraph* GetdEdxGraph(double localDensity) const;
  /// A new graph of (T, MPV(T, dist, localDensity) x localDensity / dist) on the same grid.
  TGraph* GetMPVGraph(double localDensity, double dist) const;
};

/// The table "Calibration/func/muonloss_221.dat" found on FW_SEARCH_PATH: lines of 11 numbers,
/// column 1 T and column 8 dE/dx; other lines are skipped.
class BetheBlochTables : public IBetheBloch {
public:
  /// Throws cet::exception "BetheBloch" quoting the failed condition for another material or a
  /// file that cannot be opened (or holds fewer than two points).
  explicit BetheBlochTables(Material m = kPolyethylene);
  /// Reads `path` directly (tests and the data-file tool).
  BetheBlochTables(Material m, const std::string& path);

  double dEdx(double T) const override;
  double MIP() const override;

  struct T_pt {
    double T;
    double dEdx;
  };
  std::vector<T_pt> fT_pts;

private:
  void Load(const std::string& path);
};

class BetheBlochAnalytic : public IBetheBloch {
public:
  /// Throws cet::exception "BetheBloch" for a material other than polyethylene.
  explicit BetheBlochAnalytic(Material m = kPolyethylene);

  double dEdx(double T) const override;
  double MPV(double T, double dist, double localDensity) const override;
  double MIP() const override;
  /// beta and gamma of a muon of kinetic energy T (eV, as dEdx and MPV pass it).
  void BetaGamma(double T, double& beta, double& gamma) const;
  /// Density correction delta at beta x gamma.
  double Delta(double betagamma) const;

  double ZA;
  double I;  ///< eV
  double a;
  double k;
  double x0;
  double x1;
  double Cbar;
};

namespace detail {
/// Linear interpolation on points sorted by `q` (at least two): the segment of the first point
/// not below `q`, extended beyond the ends.
template <class Pts, class Q, class Y>
double Interpolate(const Pts& pts, double q, Q qOf, Y yOf);
/// Throws cet::exception `category` with "Assertion `cond' failed." unless `ok`.
void Require(bool ok, const char* cond, const char* category);
}  // namespace detail

}  // namespace calib

#include <algorithm>

template <class Pts, class Q, class Y>
double calib::detail::Interpolate(const Pts& pts, double q, Q qOf, Y yOf)
{
  auto it = std::lower_bound(pts.begin(), pts.end(), q, [&](const auto& p, double v) { return qOf(p) < v; });
  if (it == pts.end()) --it;
  if (it == pts.begin()) ++it;
  const auto& p1 = *it;
  const auto& p0 = *(it - 1);
  const double q0 = qOf(p0), q1 = qOf(p1);
  return ((q - q0) * yOf(p1) + (q1 - q) * yOf(p0)) / (q1 - q0);
}
