// The matching identification of one slice: the value (particle code 12), the slice's match list
// (or only its best match) and the derived variables.
#pragma once

#include "LEM/func/MatchList.h"
#include "LEM/func/PIDExtraVars.h"
#include "RecoBase/PID.h"

namespace lem {

class PIDDetails : public rb::PID {
 public:
  PIDDetails() = default;
  explicit PIDDetails(double val) : rb::PID(12, val) {}

  MatchList matchList;
  PIDExtraVars vars;
};

}  // namespace lem
