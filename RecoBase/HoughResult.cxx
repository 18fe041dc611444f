#include "RecoBase/HoughResult.h"

#include <algorithm>
#include <cmath>

#include "Utilities/func/Assert.h"

namespace rb {

void HoughResult::SlopeIcept(unsigned int i, double* m, double* b) const
{
  ONYX_ASSERT(i<fPeak.size());
  double s = std::sin(fPeak[i].fTheta);
  const double c = std::cos(fPeak[i].fTheta);
  if (s == 0) s = 1e-9;
  *m = -c / s;
  *b = fPeak[i].fRho / s - fZ0 * (*m) + fXY0;
}

void HoughResult::SortPeaks()
{
  std::sort(fPeak.begin(), fPeak.end(), [](const HoughPeak& a, const HoughPeak& b) { return a.fH > b.fH; });
}

}  // namespace rb
