/*
 * Computes plane-run lengths and the cell-count-banded angle cut from the arguments alone, keeping
 * no state.
 */
#include "Preselection/func/PreselCuts.h"

namespace presel {

int LongestPlaneRun(const std::vector<unsigned int>& sortedPlanes)
{
  // Planes 4, 5, 6, 9 give 3.
  int longest = -1;
  int run = 1;
  for (std::size_t i = 1; i < sortedPlanes.size(); ++i) {
    if (sortedPlanes[i] == sortedPlanes[i - 1] + 1) {
      ++run;
      if (run > longest) longest = run;
    }
    else
      run = 1;
  }
  return longest;
}

double OldAngleLimit(unsigned int n)
{
  const double x = n;
  if (n <= 135) return 0.012941176470588237 * x - 1.65;
  if (n <= 250) return 0.005217391304347826 * x - 0.6;
  // Reaches 0.8 at 500 cells, meeting the constant that follows.
  if (n <= 500) return 0.0004 * x + 0.6;
  return 0.8;
}

bool PassOldAngleCut(unsigned int n, double angleVarOld)
{
  if (n <= 50) return true;
  // The negated comparison also keeps a NaN.
  return !(angleVarOld < OldAngleLimit(n));
}

}  // namespace presel
