// zev::SRRvp: the reconstructed-variable identifier; each field copies the quantity of the same name of that identifier's record.
#pragma once

#include "StandardRecord/SRConstants.h"

namespace zev {

class SRRvp {
 public:
  /// Missing input: the fields set here take their missing-input values; every other field keeps its value.
  void setDefault() {
    pid = -5;
    ncell = -5;
    recoE = -5;
    longtr = -5;
    longtrfrac = -5;
    mipfrac = -5;
    miphits = -5;
    epl20frac = -5;
    efrac2plwin = -5;
    efrac6plwin = -5;
    efrac2sigrd = -5;
    prongs3D = -5;
    prongEbal3D = -5;
    prongs2D = -5;
    prongEbal2D = -5;
    eiso3sig = -5;
    rvp12 = -5;
  }

  float pid = kSignalingNaNF;  ///< identification value
  int ncell = 0;  ///< number of cells
  float recoE = kSignalingNaNF;  ///< reconstructed energy, GeV
  float longtr = kSignalingNaNF;  ///< length of the longest track
  float longtrfrac = kSignalingNaNF;  ///< longest-track fraction
  float mipfrac = kSignalingNaNF;  ///< fraction of hits like a minimum-ionising particle
  float miphits = kSignalingNaNF;  ///< number of such hits
  float epl20frac = kSignalingNaNF;
  float efrac2plwin = kSignalingNaNF;
  float efrac6plwin = kSignalingNaNF;
  float efrac2sigrd = kSignalingNaNF;
  int prongs3D = 0;  ///< number of three-dimensional prongs
  float prongEbal3D = kSignalingNaNF;  ///< energy balance of the three-dimensional prongs
  int prongs2D = 0;  ///< number of two-dimensional prongs
  float prongEbal2D = kSignalingNaNF;  ///< energy balance of the two-dimensional prongs
  float eiso3sig = kSignalingNaNF;
  float rvp12 = kSignalingNaNF;
};

}  // namespace zev
