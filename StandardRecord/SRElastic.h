// zev::SRElastic: one vertex with its prongs.
#pragma once

#include <cstddef>
#include <vector>

#include "StandardRecord/SRConstants.h"
#include "StandardRecord/SRProng.h"
#include "TVector3.h"

namespace zev {

class SRElastic {
 public:
  virtual ~SRElastic() = default;
  /// Missing input: the fields set here take their missing-input values; every other field keeps its value.
  virtual void setDefault() {
    time = -5;
    vtx.SetXYZ(0, 0, 0);
  }
  /// Sets each counter to its vector's current length, and the total.
  void fillSizes() {
    npng3d = png3D.size();
    npng2d = png2D.size();
    ntot = npng3d + npng2d;
  }

  float time = kSignalingNaNF;  ///< vertex time, ns
  TVector3 vtx;  ///< vertex position, cm
  std::vector<SRProng> png3D;  ///< prongs of the vertex with hits in both views
  std::vector<SRProng> png2D;  ///< prongs of the vertex with hits in one view only
  size_t npng3d = 0;  ///< number of elements of png3D (set by fillSizes())
  size_t npng2d = 0;  ///< number of elements of png2D (set by fillSizes())
  size_t ntot = 0;  ///< npng3d plus npng2d (set by fillSizes())
};

}  // namespace zev
