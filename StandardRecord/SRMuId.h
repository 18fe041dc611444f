// zev::SRMuId: muon identification of one track.
#pragma once

#include "StandardRecord/SRConstants.h"

namespace zev {

class SRMuId {
 public:
  virtual ~SRMuId() = default;
  /// Missing input: the fields set here take their missing-input values; every other field keeps its value.
  virtual void setDefault() {
    pdg = -5;
    pid = -5;
    scatllh = -5;
    dedxllh = -5;
    len = -5;
    measfrac = -5;
    cont = -5;
  }

  int pdg = 0;  ///< particle code from the track identification
  float pid = kSignalingNaNF;  ///< identification value; higher is more muon-like
  float scatllh = kSignalingNaNF;  ///< scattering log-likelihood separation
  float dedxllh = kSignalingNaNF;  ///< dE/dx log-likelihood separation
  float len = kSignalingNaNF;  ///< track length, cm
  float measfrac = kSignalingNaNF;  ///< measurement planes divided by dE/dx samples; -5 for a track without dE/dx samples
  int cont = 0;  ///< 1 when the track is contained, else 0
};

}  // namespace zev
