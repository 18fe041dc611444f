// Rules of the online-trigger stand-ins (test support, docs/trigger-studies.md): time slices,
// remove-noise slices and space slices of trigger-side hits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "TriggerHits/DAQHit.h"

namespace trigfix {

struct Neighbourhood {
  uint32_t planes = 2;  ///< largest plane difference of neighbours
  uint32_t cells = 4;   ///< largest cell difference of neighbours in one view
  uint64_t ticks = 64;  ///< largest time difference of neighbours (remove-noise only)
};

/// The hits sorted with CompareDAQHit<TDC>, cut where consecutive hits are more than `gapTicks`
/// apart. An empty list gives no group.
onyxddt::GroupedHitList<onyxddt::TDC> TimeSlices(onyxddt::HitList hits, uint64_t gapTicks);

/// Two hits are space neighbours when their planes differ by at most `n.planes` and, in one view,
/// their cells by at most `n.cells` (hits of the two views join on the plane rule alone).
bool SpaceNeighbours(const onyxddt::DAQHit& a, const onyxddt::DAQHit& b, const Neighbourhood& n);

/// The hits of a time-ordered slice that have a space neighbour within `n.ticks`, in slice order.
onyxddt::HitList RemoveNoise(const onyxddt::HitList& slice, const Neighbourhood& n);

/// Connected groups of space neighbours, each in slice order, ordered by their first hit.
std::vector<onyxddt::HitList> SpaceSlices(const onyxddt::HitList& slice, const Neighbourhood& n);

/// The hits with ADC of at least `minADC`, sorted with CompareDAQHit<TDC>.
onyxddt::HitList HighADCHits(const onyxddt::HitList& hits, uint16_t minADC);

}  // namespace trigfix
