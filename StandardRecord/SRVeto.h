// zev::SRVeto: the cosmic veto of the preselection; each field copies the value of the same name of the slice's veto record.
#pragma once

#include "StandardRecord/SRConstants.h"

namespace zev {

class SRVeto {
 public:
  virtual ~SRVeto() = default;
  /// Missing input: the fields set here take their missing-input values; every other field keeps its value.
  virtual void setDefault() {
    ncell = -5;
    fwddist = -5;
    bakdist = -5;
    ratio = -5;
    diry = -5;
    angle = -5;
    anglevar = -5;
    anglevarold = -5;
    passthru = true;
    passthruold = true;
    passangle = true;
    passanglefirstanal = true;
    keep = true;
  }

  int ncell = 0;  ///< number of cells of the slice
  float fwddist = kSignalingNaNF;  ///< forward live distance from the track end to the edge, cm
  float bakdist = kSignalingNaNF;  ///< backward live distance from the track start to the edge, cm
  float ratio = kSignalingNaNF;  ///< cells of the track over cells of the slice
  float diry = kSignalingNaNF;  ///< y component of the track direction
  float angle = kSignalingNaNF;  ///< angle value of the track direction
  float anglevar = kSignalingNaNF;  ///< angle variable
  float anglevarold = kSignalingNaNF;  ///< earlier angle variable
  bool passthru = false;  ///< the slice passes the through-going test
  bool passthruold = false;  ///< the slice passes the earlier through-going test
  bool passangle = false;  ///< the slice passes the angle cut
  bool passanglefirstanal = false;  ///< the slice passes the earlier angle cut
  bool keep = false;  ///< the veto keeps the slice
};

}  // namespace zev
