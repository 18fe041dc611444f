#include "CalibrationUtil/NNfunction.h"

#include <cmath>

namespace {
// Printed by nn_mass_fit (CalibrationUtil/tools/nn_mass_fit.cc) on the matched photon pairs of
// job/training/make-energy-files.sh (18000 neutral-current events, docs/energy-scale.md).
// nn_mass_fit --sample, 20000 epochs, 738 samples: rms residual 0.049697 GeV
constexpr double kOffset[4] = {0.5, 0.25, 0.90000000000000002, 1.6000000000000001};
constexpr double kScale[4] = {0.5, 0.25, 0.59999999999999998, 1.55};
constexpr double kW1[8][4] = {
  {0.35511100100355658, -0.18522617531039318, -0.98258133887947585, -0.025094648224867858},
  {0.065365293074588646, -0.13229243487500808, 0.12407121042241731, -1.8323865515059574},
  {0.028247521964002723, 2.2621892359764995, -1.0140621864849928, -2.7120303629141462},
  {0.42634459696940419, -0.16655165790426249, -1.0684044005384146, 0.91390349509334268},
  {-0.88103156391353543, 0.40568056209608877, 0.55800945069188124, -0.78765985908049407},
  {0.20260338219023391, -0.079554897083965861, 0.072071681115637304, 1.0209359003619334},
  {0.44067200589016348, -0.32455169108673176, -0.21256816669250886, -0.1644824550551717},
  {0.54634674527539684, -0.47046005701434485, -1.8171741016833183, 2.7955506995602857},
};
constexpr double kB1[8] = {0.34991007553185244, -0.8776657026912017, 3.0617345614988603, -0.50414334330237298, -0.27050935749228194, 0.93428509239672608, 0.50948079005083824, -3.5432944974614031};
constexpr double kW2[8] = {0.35411696468585463, 0.73446376516242229, -0.61840266533121024, 0.283863264173984, 0.33318922476264184, 1.3625092850374523, -0.6795206304209781, -0.54509215394002908};
constexpr double kB2 = 0.064824440129404109;
}  // namespace

double NNfunction::Value(int index, double e1, double e2, double recoE, double dtheta) const
{
  if (index != 0) return 0;
  const double x[4] = {e1, e2, recoE, dtheta};
  double u[4];
  for (int j = 0; j < 4; ++j) u[j] = (x[j] - kOffset[j]) / kScale[j];
  double out = kB2;
  for (int k = 0; k < 8; ++k) {
    double z = kB1[k];
    for (int j = 0; j < 4; ++j) z += kW1[k][j] * u[j];
    out += kW2[k] * std::tanh(z);
  }
  return out;
}

double NNfunction::Value(int index, double* input) const
{
  return Value(index, input[0], input[1], input[2], input[3]);
}
