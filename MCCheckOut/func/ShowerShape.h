// Shower shape of one particle's deposits about its axis: the distance of a point from a line
// and the containment radius (the Moliere-radius scan of the shower study).
#pragma once

#include <vector>

namespace mcchk {

/// Distance of (x, y, z) from the line through (x1, y1, z1) and (x2, y2, z2), as |P - A| sin of
/// the angle at A (single precision except the two lengths). A point on A gives 0 and a line of
/// two equal points the distance to that point.
float PointLineDistance(float x, float y, float z, float x1, float y1, float z1, float x2, float y2, float z2);

/// One deposit: its distance from the axis and its energy.
struct AxisDeposit {
  float distance;
  float edep;
};

/// Radius scan in steps of 0.1 cm (the radius accumulated in single precision from 0) while the
/// radius is below 100 cm: the last radius whose contained fraction (deposits strictly closer
/// than it, over the total) is at most `fraction`; the last radius below 100 cm when the
/// fraction is never exceeded. One sort and one walk over the deposits; `deposits` is reordered.
float ContainmentRadius(std::vector<AxisDeposit>& deposits, double fraction = 0.9);

}  // namespace mcchk
