// zev::SRIDBranch: one record per identification algorithm, no setDefault() and no fillSizes() of its own.
#pragma once

#include "StandardRecord/SRContain.h"
#include "StandardRecord/SRCosRej.h"
#include "StandardRecord/SRELid.h"
#include "StandardRecord/SRLem.h"
#include "StandardRecord/SRNueCosRej.h"
#include "StandardRecord/SRNuePresel.h"
#include "StandardRecord/SRQepid.h"
#include "StandardRecord/SRRemid.h"
#include "StandardRecord/SRRvp.h"
#include "StandardRecord/SRVeto.h"

namespace zev {

class SRIDBranch {
 public:
  SRRemid remid;  ///< muon identification of the Kalman tracks
  SRQepid qepid;  ///< quasi-elastic identification
  SRELid elecid;  ///< electron identification of the shower identification, for the slice and per shower
  SRLem lem;  ///< library event matching identification
  SRNuePresel nuepre;  ///< electron-neutrino preselection variables
  SRRvp rvp;  ///< reconstructed-variable identifier
  SRCosRej cosrej;  ///< cosmic rejection of muon-neutrino candidates
  SRNueCosRej nuecosrej;  ///< cosmic rejection of electron-neutrino candidates
  SRContain contain;  ///< containment variables
  SRVeto veto;  ///< cosmic veto of the preselection
};

}  // namespace zev
