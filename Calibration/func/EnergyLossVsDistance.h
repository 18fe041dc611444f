// Energy loss per cm of a muon against its distance from the point where it stops: a table every
// 0.1 cm over 1e6 cm (about 1e7 points, 160 MB), built once from any IBetheBloch.
#pragma once

#include <vector>

#include "Calibration/func/BetheBloch.h"

class TF1;
class TGraph;

namespace calib {

class EnergyLossVsDistance {
public:
  /// Steps back from a muon with 2 MeV left: loss localDensity x dEdx(T) per cm, T growing by
  /// 0.1 x dEdx(T) x bulkDensity every 0.1 cm (densities g/cm^3).
  EnergyLossVsDistance(const IBetheBloch& bb, double localDensity, double bulkDensity);

  /// MeV/cm at `x` cm from the stopping point (binary search, linear interpolation).
  double GetEnergyLoss(double x) const;
  /// A new graph (caller owns it) of (x, GetEnergyLoss(x)), x = 0.1, 0.1 x 1.05, ... < 1e4.
  TGraph* GetEnergyLossGraph() const;
  /// GetEnergyLoss(xs[0]) x pars[0].
  double Eval(double* xs, double* pars) const;
  /// A new function "el" on [0, 500] evaluating Eval, parameter "energy_scale" = 1; this object
  /// must outlive it.
  TF1* GetTF1() const;

  struct x_pt {
    double x;
    double dEdx;
  };
  std::vector<x_pt> fX_pts;
};

}  // namespace calib
