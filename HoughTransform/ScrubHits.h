// The hit-scrubbing rule shared by the Hough-line, elastic-arms and prong producers: a hit
// survives when it and its nearest hit of the same view are closer than `maxGap` once their
// distance is scaled by the live fraction of the channels in the box between them.
#pragma once

#include <functional>

#include "GeometryObjects/GeometryBase.h"
#include "RecoBaseHit/CellHit.h"
#include "canvas/Persistency/Common/Ptr.h"
#include "canvas/Persistency/Common/PtrVector.h"

namespace hough {

/// isBad(plane, cell): true for a bad channel.
using BadChannelTest = std::function<bool(int, int)>;

/// The hits the rule keeps, in input order. For each hit not yet marked as somebody's nearest
/// neighbour: its nearest other hit of the same view (cell centres; the first of equally near
/// ones); over the box of their planes (from the lower in steps of 2, the upper skipped when the
/// gap is odd) and cells, good = channels not bad, tot = all; when distance x good / tot is below
/// maxGap (all bad: good = 0, always kept) both are marked. Marked hits are returned.
art::PtrVector<rb::CellHit> ScrubHits(const art::PtrVector<rb::CellHit>& hits, double maxGap,
                                      const geo::GeometryBase& geom, const BadChannelTest& isBad);

/// The fixed gap of the Hough-line and elastic-arms producers (cm).
constexpr double kScrubMaxGap = 60;

}  // namespace hough
