// Truth of a slice for the quasi-elastic identification: whether the leading interaction behind
// its hits is a muon-neutrino (or antineutrino) charged-current quasi-elastic one, and the
// slice's track topology as the identification sorts it.
#pragma once

#include <vector>

#include "RecoBase/Cluster.h"
#include "RecoBase/Track.h"
#include "canvas/Persistency/Common/Ptr.h"
#include "canvas/Persistency/Common/PtrVector.h"

namespace qeef {

/// The first interaction of the back-tracker's list (by efficiency) against `allHits` is a
/// charged-current |pdg| 14 interaction of mode 0. False without one.
bool IsTrueQE(const art::Ptr<rb::Cluster>& slice, const art::PtrVector<rb::CellHit>& allHits);

/// 1: one track, three-dimensional; 2: two tracks, at least one three-dimensional; 0 otherwise.
int QeTopology(const std::vector<art::Ptr<rb::Track>>& tracks);

}  // namespace qeef
