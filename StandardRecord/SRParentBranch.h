// zev::SRParentBranch: one field, no setDefault() of its own.
#pragma once

#include "StandardRecord/SRMRCCParent.h"

namespace zev {

class SRParentBranch {
 public:
  SRMRCCParent mrccpar;  ///< parent of a slice of a muon-removed event
};

}  // namespace zev
