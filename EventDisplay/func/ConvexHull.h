// The convex hull of a cluster's cell corners by gift wrapping, with the tie-breaks the
// display's outlines rely on (docs/event-display.md): start at the first corner of smallest z,
// head in +v, take at each step the corner of largest cosine to the current direction (the
// first in corner order among equals), and close once the start corner is within 0.001 in
// cosine as good as any other.
#pragma once

#include <vector>

namespace evd {

/// Appends the hull of the corners (v[i], z[i]) to (vout, zout), closed with a copy of its
/// first vertex; nothing for no corners. Throws cet::exception "RecoBaseDrawer" quoting the
/// invariant when a step finds no corner, when the walk has not closed after N + 1 steps, or
/// when the polygon does not turn one way (a fan cross product below -1e-6).
void ConvexHullWalk(const std::vector<double>& v, const std::vector<double>& z, std::vector<double>& vout,
                    std::vector<double>& zout);

}  // namespace evd
