/*
 * Walks around a set of (v, z) corners from the lowest z, picking at each step the corner that
 * bends least from the current direction, until it is back at the start. The result is appended to
 * the caller's vectors and then checked for turning one way. Failures throw after points have
 * already been appended, so the output is not rolled back.
 */
#include "EventDisplay/func/ConvexHull.h"

#include <algorithm>
#include <cmath>

#include "cetlib_except/exception.h"

namespace evd {

void ConvexHullWalk(const std::vector<double>& v, const std::vector<double>& z, std::vector<double>& vout,
                    std::vector<double>& zout)
{
  const size_t n = std::min(v.size(), z.size());
  if (n == 0) return;
  size_t start = 0;
  double zmin = 1e10;
  // The strict comparison keeps the first of several corners with equal z.
  for (size_t i = 0; i < n; ++i)
    if (z[i] < zmin) zmin = z[i], start = i;
  // The output may already hold points, so the final check must begin at this hull's own first
  // vertex.
  const size_t first = vout.size();
  vout.push_back(v[start]);
  zout.push_back(z[start]);
  size_t k = start;
  double dirV = 1, dirZ = 0;
  // A hull of n corners closes within n steps; one more is the guard.
  for (size_t step = 0;; ++step) {
    if (step > n)
      throw cet::exception("RecoBaseDrawer") << "convex hull of " << n << " corners did not close within " << n + 1
                                             << " steps (invariant: the walk returns to its start corner)\n";
    long best = -1;
    // Cosines lie in [-1, 1], so -2 lets the first usable corner win.
    double bestD = -2;
    for (size_t m = 0; m < n; ++m) {
      if (m == k) continue;
      const double dv = v[m] - v[k], dz = z[m] - z[k];
      const double len = std::hypot(dv, dz);
      // This also avoids a division by zero. If all corners coincide, or there is just one, no
      // best is found and the throw below follows.
      if (len == 0) continue;  // the same place: no direction
      const double d = (dv * dirV + dz * dirZ) / len;
      // Once the start corner leads, another must beat it by more than 1e-6, so rounding cannot
      // keep the walk from closing.
      const double e = best == static_cast<long>(start) ? 1e-6 : 0;
      if (d > bestD + e || (m == start && d > bestD - 0.001)) {
        best = static_cast<long>(m);
        bestD = d;
      }
    }
    if (best < 0)
      throw cet::exception("RecoBaseDrawer") << "convex hull: no next corner from corner " << k
                                             << " (invariant: a best corner exists at every step)\n";
    vout.push_back(v[best]);
    zout.push_back(z[best]);
    const double dv = v[best] - v[k], dz = z[best] - z[k], len = std::hypot(dv, dz);
    dirV = dv / len;
    dirZ = dz / len;
    k = static_cast<size_t>(best);
    if (k == start) break;
  }
  // The polygon turns one way: every fan triangle from the first vertex is counter-clockwise.
  const double v0 = vout[first], z0 = zout[first];
  // The closing copy is left out. The unit square stores 5 points and tests 2 triangles, each with
  // cross product 1.
  for (size_t i = first + 1; i + 2 < vout.size(); ++i) {
    const double cross = (vout[i] - v0) * (zout[i + 1] - z0) - (zout[i] - z0) * (vout[i + 1] - v0);
    // Written as a negation so that a NaN also throws.
    if (!(cross > -1e-6))
      throw cet::exception("RecoBaseDrawer") << "convex hull turns the wrong way at vertex " << i - first
                                             << " (invariant: fan cross products > -1e-6, got " << cross << ")\n";
  }
}

}  // namespace evd
