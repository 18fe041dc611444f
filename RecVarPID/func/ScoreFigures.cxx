#include "RecVarPID/func/ScoreFigures.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rvp {

RejectionPoint EfficiencyAtRejection(const std::vector<float>& signal, const std::vector<float>& background,
                                     double rejection)
{
  RejectionPoint r;
  r.signalTotal = long(signal.size());
  r.backgroundTotal = long(background.size());
  std::vector<float> b;
  b.reserve(background.size());
  for (float x : background)
    if (!std::isnan(x)) b.push_back(x);
  std::sort(b.begin(), b.end());
  // (the small allowance keeps 0.1 x 30 at 3 despite rounding)
  const long allowed = long(std::floor((1 - rejection) * double(background.size()) + 1e-9));
  if (long(b.size()) <= allowed)
    r.cut = -std::numeric_limits<double>::infinity();
  else
    r.cut = b[b.size() - std::size_t(allowed) - 1];
  for (float x : signal)
    if (x > r.cut) ++r.signalPass;
  for (float x : b)
    if (x > r.cut) ++r.backgroundPass;
  return r;
}

}  // namespace rvp
