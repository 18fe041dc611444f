// The variable library's inputs from reconstructed objects: a slice's hits calibrated at the
// slice's positions (x-view hits at W of its first x-view hit, y-view hits at W of its first
// y-view hit), a prong's hits at the prong's positions, a track's summary. Each hit is
// calibrated once per slice or prong and the values are reused by every pass of the variables.
#pragma once

#include <functional>

#include "GeometryObjects/GeometryBase.h"
#include "RecVarPID/func/SliceVariables.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Prong.h"
#include "RecoBaseHit/RecoHit.h"
#include "RecoBase/Track.h"
#include "canvas/Persistency/Common/Ptr.h"

namespace rvp {

/// Calibrates one hit at the position w along its cell (cm).
using CalibrateHit = std::function<rb::RecoHit(const art::Ptr<rb::CellHit>&, double)>;

/// The slice's hits in slice order, its counts and extent; geom (may be null) gives each cell's
/// depth. The longest track and the prongs are the caller's.
RvpSlice MakeRvpSlice(const rb::Cluster& slice, const CalibrateHit& calibrate, const geo::GeometryBase* geom);

/// A prong with its hits, counts, direction, start and length; its energies from the hits that
/// count under the options.
RvpProng MakeRvpProng(const rb::Prong& prong, const CalibrateHit& calibrate, const VariableOptions& o = {});

RvpTrack MakeRvpTrack(const rb::Track& track);

}  // namespace rvp
