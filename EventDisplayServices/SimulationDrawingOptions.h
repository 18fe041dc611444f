// evd::SimulationDrawingOptions: how the simulated truth is drawn.
#pragma once

#include <string>
#include <vector>

#include "art/Framework/Services/Registry/ServiceMacros.h"
#include "fhiclcpp/ParameterSet.h"

namespace art {
class ActivityRegistry;
}

namespace evd {

class SimulationDrawingOptions {
public:
  // Bits that can be OR-ed: trajectories with hits is 2 | 4 = 6. The default sets kDRAW_TRAJECT
  // alone.
  enum { kDRAW_VECTORS = 1, kDRAW_TRAJECT = 2, kDRAW_HITS = 4, kDRAW_NEUTRALS = 8 };
  // Plain alternatives starting at 0, so a bit test would not detect kFLSHIT_AS_DOT.
  enum { kFLSHIT_AS_DOT = 0, kFLSHIT_AS_LINE = 1 };
  enum { kTEXT_SHORT = 1, kTEXT_LONG = 2 };

  SimulationDrawingOptions(const fhicl::ParameterSet& pset, art::ActivityRegistry& reg);
  explicit SimulationDrawingOptions(const fhicl::ParameterSet& pset);
  void reconfigure(const fhicl::ParameterSet& pset);

  int fDraw;
  float fFLSHitThresh;  ///< MeV
  int fFLSHitStyle;
  int fText;
  int fTextDepthLimit;
  int fTextIncludeVertex;
  // Module labels only: unlike the raw and reconstruction options, these lists have no matching
  // instance list.
  std::vector<std::string> fFLSHitListModules;
  std::vector<std::string> fMCTruthModules;
};

}  // namespace evd

DECLARE_ART_SERVICE(evd::SimulationDrawingOptions, LEGACY)
