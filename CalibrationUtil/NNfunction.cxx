#include "CalibrationUtil/NNfunction.h"

#include <cmath>

namespace {
// Printed by nn_mass_fit (CalibrationUtil/tools/nn_mass_fit.cc) on the matched photon pairs of
// job/training/make-energy-files.sh (18000 neutral-current events, docs/energy-scale.md).
// nn_mass_fit --sample, 20000 epochs, 751 samples: rms residual 0.053609 GeV
constexpr double kOffset[4] = {0.5, 0.25, 0.90000000000000002, 1.6000000000000001};
constexpr double kScale[4] = {0.5, 0.25, 0.59999999999999998, 1.55};
constexpr double kW1[8][4] = {
  {0.51772728286628122, -0.26966040430756721, -1.2243779811357391, -0.99975361640845639},
  {0.15579099548034139, 0.050938156199504377, 0.037469399387550152, -1.8997637915821417},
  {-0.7240646408799748, -0.28194211887165249, 0.064813096253869926, -2.2128987414182943},
  {0.33571411388529826, 0.26772086327050482, 0.02500427697632384, 0.9105116811369538},
  {-1.3262408125432079, 2.5151891455890678, 0.1519043896590124, -0.11812456369771271},
  {0.084732045257567945, 0.025688881520473845, 0.00047311006841362579, 1.4669358079910659},
  {0.48757207493754701, -0.02188085018233794, -0.25698739720603059, 0.38020931437284666},
  {2.6828891162692594, 0.6295874743090738, -2.5671463608955234, 3.6095482991003154},
};
constexpr double kB1[8] = {-0.59409016248186308, -1.2987806010628713, 0.88461072817295583, -1.3804967978451876, 0.4950012499587953, 1.628158955346847, 0.34271286407327139, -2.2936321948457481};
constexpr double kW2[8] = {0.13415856516087749, 0.61914638041677872, -0.92734579697957331, 0.47130024679254823, -0.02079316928411467, 1.4312647218119472, -0.57146648667468614, -0.45003798550430973};
constexpr double kB2 = 0.34479613027390327;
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
