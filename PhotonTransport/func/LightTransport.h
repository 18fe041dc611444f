// Framework-free pieces of photon transport: fibre transmission and time clustering.
#pragma once

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace photrans {

/// Sum over pairs (A_i, lambda_i) of A_i exp(-x / lambda_i), x in cm. An empty or odd list has
/// no meaning: transmission 1 and `valid` false.
inline double FiberTransmission(const std::vector<double>& attenPars, double x, bool& valid)
{
  valid = !attenPars.empty() && attenPars.size() % 2 == 0;
  if (!valid) return 1;
  double t = 0;
  for (std::size_t i = 0; i + 1 < attenPars.size(); i += 2) t += attenPars[i] * std::exp(-x / attenPars[i + 1]);
  return t;
}

/// Sorts `times` and groups them: a time joins the running cluster when it lies strictly closer
/// than `window` to the cluster's mean. Returns (mean time, count) per cluster in time order.
inline std::vector<std::pair<double, int>> ClusterTimes(std::vector<double>& times, double window)
{
  std::vector<std::pair<double, int>> clusters;
  if (times.empty()) return clusters;
  std::sort(times.begin(), times.end());
  double mean = times[0];
  int count = 1;
  for (std::size_t i = 1; i < times.size(); ++i) {
    const double t = times[i];
    if (std::fabs(mean - t) < window) {
      mean = (count * mean + t) / (count + 1);
      ++count;
    }
    else {
      clusters.emplace_back(mean, count);
      mean = t;
      count = 1;
    }
  }
  clusters.emplace_back(mean, count);
  return clusters;
}

/// Photo-electrons of expectation e > 0 with excess noise factor F: a log-normal of mean e and
/// variance F e evaluated at the unit Gaussian draw g, rounded half away from zero.
inline int LogNormalCount(double e, double F, double g)
{
  const double s = std::sqrt(std::log(F * e / (e * e) + 1));
  const double mu = std::log(e) - s * s / 2;
  return static_cast<int>(std::lround(std::exp(s * g + mu)));
}

}  // namespace photrans
