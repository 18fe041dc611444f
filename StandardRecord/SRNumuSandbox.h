// zev::SRNumuSandbox: muon-neutrino sandbox.
#pragma once

#include "StandardRecord/SRConstants.h"

namespace zev {

class SRNumuSandbox {
 public:
  /// Missing input: the fields set here take their missing-input values; every other field keeps its value.
  void setDefault() {
    pimudecay = -5;
    vtxdst = -5;
    mudst = -5;
    misse = -5;
    misse2 = -5;
    bbc = -5;
    dfe2 = -5;
    dfe3 = -5;
    dfey2 = -5;
    dfey3 = -5;
    dfeth1 = -5;
    dfeth2 = -5;
    dfeyth1 = -5;
    dfeyth2 = -5;
  }

  int pimudecay = 0;  ///< pion-to-muon decay indicator
  float vtxdst = kSignalingNaNF;  ///< vertex distance
  float mudst = kSignalingNaNF;  ///< muon distance
  float misse = kSignalingNaNF;  ///< missing energy
  float misse2 = kSignalingNaNF;  ///< second missing-energy variant
  int bbc = 0;
  float dfe2 = kSignalingNaNF;
  float dfe3 = kSignalingNaNF;
  float dfey2 = kSignalingNaNF;
  float dfey3 = kSignalingNaNF;
  float dfeth1 = kSignalingNaNF;
  float dfeth2 = kSignalingNaNF;
  float dfeyth1 = kSignalingNaNF;
  float dfeyth2 = kSignalingNaNF;
};

}  // namespace zev
