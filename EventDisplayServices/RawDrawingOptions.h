// evd::RawDrawingOptions: how raw digits and calibrated hits are drawn (keys and defaults in
// docs/event-display.md). The display reads the members at every use.
#pragma once

#include <string>
#include <vector>

#include "art/Framework/Services/Registry/ServiceMacros.h"
#include "fhiclcpp/ParameterSet.h"

namespace art {
class ActivityRegistry;
}

namespace evd {

class RawDrawingOptions {
public:
  enum { kCOLOR_BY_CHARGE = 0, kCOLOR_BY_TIME = 1 };
  enum { kRAW_HITS = 0, kCAL_HITS = 1 };
  enum { kPE = 0, kPECOR = 1 };
  enum { kMASK_BAD_CHANNELS = 1, kSCALE_HITS_BY_CHARGE = 2, kSUPPRESS_GHOSTED_HITS = 4 };
  enum { kHIT3D_BOXES = 1, kHIT3D_TOWERS = 2, kHIT3D_CROSSINGS = 4 };

  RawDrawingOptions(const fhicl::ParameterSet& pset, art::ActivityRegistry& reg);
  explicit RawDrawingOptions(const fhicl::ParameterSet& pset);
  void reconfigure(const fhicl::ParameterSet& pset);

  int fColor;
  int fWhichHits;
  int fWhichQ;
  int fRawDrawingOpt;
  float fScaleFactor;
  std::vector<float> fTimeRange;
  float fTimeBinSize;
  float fADCBinSize;
  std::vector<float> fADCRange;
  int fTimeAutoZoomTruth;
  int fTHistogram;
  std::vector<std::string> fRawDigitsModules;
  std::vector<std::string> fRawDigitsInstances;
  int fHit3DStyle;
};

}  // namespace evd

DECLARE_ART_SERVICE(evd::RawDrawingOptions, LEGACY)
