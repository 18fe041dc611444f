// evd::GeometryDrawingOptions: the detector outline, zoom, axis flips and labels.
#pragma once

#include <vector>

#include "art/Framework/Services/Registry/ServiceMacros.h"
#include "fhiclcpp/ParameterSet.h"

namespace art {
class ActivityRegistry;
}

namespace evd {

class GeometryDrawingOptions {
public:
  // Consecutive values, so these are alternatives: fZoom holds one at a time, and OR-ing them
  // would give another mode (1 | 2 = 3).
  enum { kZOOM_NONE = 0, kZOOM_HITS = 1, kZOOM_TRUTH = 2, kZOOM_SLICE = 3, kZOOM_PARTIAL = 4 };
  enum {
    // Distinct bits that can be OR-ed: detector plus grid is 1 | 4 = 5. A new flag needs the next
    // free power of two, 64.
    kOUTLINE_DETECTOR = 1, kOUTLINE_FIDUCIAL_USER = 2, kOUTLINE_GRID = 4, kOUTLINE_DCMS = 8, kOUTLINE_CELLS = 16,
    kOUTLINE_BADBOX = 32
  };
  enum { kFLIP_X = 1, kFLIP_Y = 2, kFLIP_Z = 4 };
  enum { kLABEL_PLANECELL = 1, kLABEL_COMPASS = 2 };

  GeometryDrawingOptions(const fhicl::ParameterSet& pset, art::ActivityRegistry& reg);
  explicit GeometryDrawingOptions(const fhicl::ParameterSet& pset);
  void reconfigure(const fhicl::ParameterSet& pset);

  // No member has an initializer here; the values come from reconfigure, which both constructors
  // call.
  int fZoom;
  float fZRange;
  int fOutline;
  std::vector<float> fFiducialBounds;
  int fFlip;
  int fLabel;
  int fDimDisabled;
  int fEnabledColor;
  int fDisabledColor;
  int fHighlightPlane;
  int fHighlightCell;
};

}  // namespace evd

DECLARE_ART_SERVICE(evd::GeometryDrawingOptions, LEGACY)
