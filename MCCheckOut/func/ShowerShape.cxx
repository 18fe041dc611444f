/*
 * Finds a point's perpendicular distance from a line, and the radius about an axis that holds a
 * given share of the deposited energy.
 */
#include "MCCheckOut/func/ShowerShape.h"

#include <algorithm>
#include <cmath>

namespace mcchk {

float PointLineDistance(float x, float y, float z, float x1, float y1, float z1, float x2, float y2, float z2)
{
  const float ax = x - x1, ay = y - y1, az = z - z1;
  const float bx = x2 - x1, by = y2 - y1, bz = z2 - z1;
  const double lenA = std::sqrt(double(ax) * ax + double(ay) * ay + double(az) * az);
  const double lenB = std::sqrt(double(bx) * bx + double(by) * by + double(bz) * bz);
  // A zero length would make the cosine below 0/0, so both cases return first.
  if (lenA == 0) return 0;
  if (lenB == 0) return static_cast<float>(lenA);
  const float cosine = static_cast<float>((ax * bx + ay * by + az * bz) / (lenA * lenB));
  // Rounding can push |cos| just above 1 for a point on the line.
  const float sin2 = std::max(0.0f, 1 - cosine * cosine);
  return static_cast<float>(lenA * std::sqrt(sin2));
}

float ContainmentRadius(std::vector<AxisDeposit>& deposits, double fraction)
{
  double total = 0;
  for (const AxisDeposit& d : deposits) total += d.edep;
  std::sort(deposits.begin(), deposits.end(),
            [](const AxisDeposit& a, const AxisDeposit& b) { return a.distance < b.distance; });
  // The index and the sum carry over between radii, which works only because the deposits are
  // sorted.
  std::size_t inside = 0;  // deposits strictly closer than r
  double contained = 0;
  float radius = 0;
  for (float r = 0; r < 100; r += 0.1f) {
    while (inside < deposits.size() && deposits[inside].distance < r) contained += deposits[inside++].edep;
    // Leaves before radius is updated: a lone deposit at distance 0 first counts at r = 0.1,
    // giving 0.
    if (contained / total > fraction) break;
    radius = r;
  }
  return radius;
}

}  // namespace mcchk
