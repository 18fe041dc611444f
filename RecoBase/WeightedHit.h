// A cell-hit reference with its weight in a cluster.
#pragma once

#include "RecoBaseHit/CellHit.h"
#include "canvas/Persistency/Common/Ptr.h"

namespace rb {

struct WeightedHit {
  WeightedHit(const art::Ptr<rb::CellHit>& h, double w) : hit(h), weight(w) {}
  art::Ptr<rb::CellHit> hit;
  double weight;  ///< in [0, 1]
};

}  // namespace rb
