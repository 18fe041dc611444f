// Deterministic annealing of an elastic-arms model: MIGRAD minimisations of the model's energy
// over the vertex and the arm angles, each continuing where the previous one ended, while the
// temperature falls geometrically from fT1 towards fT0.
#pragma once

#include "ElasticArms/func/ElasticArms.h"

namespace earms {

class Minimizer {
public:
  static constexpr unsigned int fMmax = 20;  ///< largest number of arms fP holds (inline: ODR-used)

  /// Seeds from the model's current vertex and arm directions; the model has at most fMmax arms.
  explicit Minimizer(ElasticArms* arms);

  void SeedVertex(double x, double y, double z);
  void SeedArm(unsigned int a, double th, double ph);
  void SetT0(double t0) { fT0 = t0; }
  void SetT1(double t1) { fT1 = t1; }
  void SetAnnealFrac(double f) { fAnnealFrac = f; }
  void SetAnnealMaxItr(unsigned int n) { fAnnealMax = n; }

  /// Anneals; leaves the model and fP at the fitted parameters and returns the energy there.
  double Fit();

  ElasticArms* fArms;      ///< the model (not owned)
  unsigned int fNdim;      ///< 2M + 3 parameters
  unsigned int fM;         ///< number of arms
  double fVtxStep;         ///< initial vertex step (cm)
  double fAngleStep;       ///< initial angle step (rad)
  unsigned int fAnnealMax; ///< largest number of MIGRAD runs
  double fT0;              ///< final temperature
  double fT1;              ///< starting temperature
  double fAnnealFrac;      ///< temperature factor per run
  double fP[3 + 2 * fMmax];  ///< x0, y0, z0, then theta and phi of each arm
  unsigned int fNMigrad = 0;  ///< MIGRAD runs of the last Fit
};

}  // namespace earms
