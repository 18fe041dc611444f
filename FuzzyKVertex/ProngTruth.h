// Truth helpers shared by the prong producer and the prong check: which simulated particles left
// hits in both views.
#pragma once

#include <map>
#include <set>
#include <vector>

#include "MCCheater/BackTracker.h"
#include "RecoBaseHit/CellHit.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/PtrVector.h"

namespace fuzz {

/// Hits of one particle by view (kX 0, kY 1): those it gives at least 0.2 of the energy, and
/// those where it is the only particle at or above 0.2.
struct Counts {
  int nHits[2] = {0, 0};
  int nOnlyHits[2] = {0, 0};
};

/// The ids of `ids` with hits in both views; for each, in increasing id order, its x-view and
/// y-view hit counts are appended to cellsX and cellsY.
inline std::set<int> FindVisibleProngs3D(const art::PtrVector<rb::CellHit>& allhits, std::set<int> ids,
                                         std::vector<int>* cellsX, std::vector<int>* cellsY)
{
  constexpr int kMinHits = 1;
  constexpr int kMinOnlyHit = 0;
  art::ServiceHandle<cheat::BackTracker> bt;
  std::map<int, Counts> counts;
  for (const art::Ptr<rb::CellHit>& hit : allhits) {
    const int view = hit->View() == geo::kY ? 1 : 0;
    int nAbove = 0, lone = 0;
    for (const cheat::TrackIDE& ide : bt->HitToTrackIDE(hit)) {
      if (ide.energyFrac < 0.2f) continue;
      ++nAbove;
      lone = ide.trackID;
      if (ids.count(ide.trackID)) ++counts[ide.trackID].nHits[view];
    }
    if (nAbove == 1) ++counts[lone].nOnlyHits[view];
  }
  std::set<int> visible;
  for (int id : ids) {
    const Counts& c = counts[id];
    if (c.nHits[0] >= kMinHits && c.nHits[1] >= kMinHits && c.nOnlyHits[0] >= kMinOnlyHit &&
        c.nOnlyHits[1] >= kMinOnlyHit) {
      cellsX->push_back(c.nHits[0]);
      cellsY->push_back(c.nHits[1]);
      visible.insert(id);
    }
  }
  return visible;
}

}  // namespace fuzz
