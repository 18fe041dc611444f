// zev::StandardRecord: the whole record of one slice.
#pragma once

#include "StandardRecord/SREnergyBranch.h"
#include "StandardRecord/SRHeader.h"
#include "StandardRecord/SRIDBranch.h"
#include "StandardRecord/SRMichelE.h"
#include "StandardRecord/SRParentBranch.h"
#include "StandardRecord/SRSandbox.h"
#include "StandardRecord/SRShowerBranch.h"
#include "StandardRecord/SRSlice.h"
#include "StandardRecord/SRSpill.h"
#include "StandardRecord/SRTrackBranch.h"
#include "StandardRecord/SRTruthBranch.h"
#include "StandardRecord/SRVertexBranch.h"

namespace zev {

class StandardRecord {
 public:
  SRHeader hdr;  ///< event and slice identification, time stamp, detector
  SRSpill spill;  ///< the beam spill of the event
  SRSlice slc;  ///< the slice as a whole
  SRTrackBranch trk;  ///< tracks of four trackers
  SRShowerBranch shw;  ///< showers
  SRVertexBranch vtx;  ///< vertices with their prongs
  SRMichelE me;  ///< Michel-electron candidates
  SREnergyBranch energy;  ///< energy estimators
  SRIDBranch sel;  ///< identification and selection outputs
  SRSandbox sand;  ///< sandbox variables
  SRTruthBranch mc;  ///< simulation truth
  SRParentBranch parent;  ///< parent of a muon-removed slice
};

}  // namespace zev
