// zev::SRQepid: quasi-elastic identification.
#pragma once

#include "StandardRecord/SRConstants.h"

namespace zev {

class SRQepid {
 public:
  /// Missing input: the fields set here take their missing-input values; every other field keeps its value.
  void setDefault() {
    pdg = -5;
    mode = -5;
    ntrk = -5;
    pid = -5;
    offE = -5;
    ediff = -5;
    ediffz = -5;
    dedx = -5;
  }

  int pdg = 0;  ///< particle code of the identification
  int mode = 0;  ///< mode of the quasi-elastic finder
  int ntrk = 0;  ///< number of tracks used
  float pid = kSignalingNaNF;  ///< identification value
  float offE = kSignalingNaNF;  ///< energy off the tracks, GeV
  float ediff = kSignalingNaNF;  ///< difference between the energy estimates
  float ediffz = kSignalingNaNF;  ///< energy difference along the beam axis
  float dedx = kSignalingNaNF;  ///< dE/dx of the track
};

}  // namespace zev
