// evd::RecoDrawingOptions: which reconstruction products are drawn and how.
#pragma once

#include <string>
#include <vector>

#include "art/Framework/Services/Registry/ServiceMacros.h"
#include "fhiclcpp/ParameterSet.h"

namespace art {
class ActivityRegistry;
}

namespace evd {

class RecoDrawingOptions {
public:
  // Powers of two, so styles can be combined: boxes with hulls is 1 | 4 = 5.
  enum { kCLUSTERS_AS_BOXES = 1, kCLUSTERS_AS_MARKERS = 2, kCLUSTERS_AS_HULLS = 4 };
  enum { kAS_CLUSTER = 1, kAS_PRONG = 2, kAS_TRACK = 4, kORTHO_HITS = 8 };
  // Three consecutive values rather than bits; fHoughOpt starts at kOFF.
  enum { kOFF = 0, kON = 1, kHOUGH_COLORS = 2 };

  RecoDrawingOptions(const fhicl::ParameterSet& pset, art::ActivityRegistry& reg);
  explicit RecoDrawingOptions(const fhicl::ParameterSet& pset);
  void reconfigure(const fhicl::ParameterSet& pset);

  int fClusterStyle;
  int fProngOpt;
  int fTrackOpt;
  int fShowerOpt;
  int fVertexOpt;
  int fOfflineChanOpt;
  int fHoughOpt;
  // In each Modules/Instances pair entry i of one list belongs to entry i of the other.
  // reconfigure enforces equal lengths, so code that changes one list afterwards has to change its
  // partner too.
  std::vector<std::string> fCellHitModules, fCellHitInstances;
  std::vector<std::string> fClusterModules, fClusterInstances;
  std::vector<std::string> fOfflineChanModules, fOfflineChanInstances;
  std::vector<std::string> fHoughResultModules, fHoughResultInstances;
  std::vector<std::string> fVertexModules, fVertexInstances;
  std::vector<std::string> fProngModules, fProngInstances;
  std::vector<std::string> fTrackModules, fTrackInstances;
  std::vector<std::string> fShowerModules, fShowerInstances;
  // One inner list of ints per outer entry; all four are empty unless configured.
  std::vector<std::vector<int>> fClusterIndex, fTrackIndex, fVertexIndex, fProngIndex;
};

}  // namespace evd

DECLARE_ART_SERVICE(evd::RecoDrawingOptions, LEGACY)
