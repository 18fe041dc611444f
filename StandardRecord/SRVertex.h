// zev::SRVertex: a bare vertex.
// Held by no member of the record; defined with it and kept in its dictionary.
#pragma once

#include "StandardRecord/SRConstants.h"
#include "TVector3.h"

namespace zev {

class SRVertex {
 public:
  virtual ~SRVertex() = default;
  /// Missing input: the fields set here take their missing-input values; every other field keeps its value.
  virtual void setDefault() {
    time = -5;
    vtx.SetXYZ(0, 0, 0);
  }

  float time = kSignalingNaNF;  ///< vertex time, ns
  TVector3 vtx;  ///< vertex position, cm
};

}  // namespace zev
