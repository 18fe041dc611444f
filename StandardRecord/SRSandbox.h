// zev::SRSandbox: two sandboxes, no setDefault() of its own.
#pragma once

#include "StandardRecord/SRNueSandbox.h"
#include "StandardRecord/SRNumuSandbox.h"

namespace zev {

class SRSandbox {
 public:
  SRNueSandbox nue;  ///< electron-neutrino sandbox
  SRNumuSandbox numu;  ///< muon-neutrino sandbox
};

}  // namespace zev
