// zev::SRVertex: a bare vertex.
// Held by no member of the record; defined with it and kept in its dictionary.
#pragma once

#include "StandardRecord/SRConstants.h"
#include "TVector3.h"

namespace zev {

class SRVertex {
 public:
  virtual ~SRVertex() = default;
  /// Marks missing input: the listed fields take their missing-input values, the others keep theirs.
  virtual void setDefault() {
    time = -5;
    vtx.SetXYZ(0, 0, 0);
  }

  float time = kSignalingNaNF;  ///< vertex time, ns
  TVector3 vtx;  ///< vertex position, cm
};

}  // namespace zev
