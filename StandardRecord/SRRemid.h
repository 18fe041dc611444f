// zev::SRRemid: muon identification.
#pragma once

#include <cstddef>
#include <vector>

#include "StandardRecord/SRConstants.h"
#include "StandardRecord/SRMuId.h"

namespace zev {

class SRRemid {
 public:
  virtual ~SRRemid() = default;
  /// Missing input: the fields set here take their missing-input values; every other field keeps its value.
  virtual void setDefault() {
    pdg = -5;
    pid = -5;
    scatllh = -5;
    dedxllh = -5;
    len = -5;
    measfrac = -5;
    cont = -5;
    muid.clear();
    nmuid = 0;
    bestidx = 999;
    bestidx3d = 999;
  }
  /// Sets each counter to its vector's current length.
  void fillSizes() {
    nmuid = muid.size();
  }

  int pdg = -1;  ///< particle code of the best candidate
  float pid = kSignalingNaNF;  ///< identification value of the best candidate; higher is more muon-like
  float scatllh = kSignalingNaNF;  ///< scattering log-likelihood separation of the best candidate
  float dedxllh = kSignalingNaNF;  ///< dE/dx log-likelihood separation of the best candidate
  float len = kSignalingNaNF;  ///< length of the best candidate track, cm
  float measfrac = kSignalingNaNF;  ///< measurement-plane fraction of the best candidate
  int cont = -1;  ///< 1 when the best candidate is contained, else 0
  std::vector<SRMuId> muid;  ///< identification of every Kalman track, in the order of trk.kalman
  size_t nmuid = static_cast<size_t>(-1);  ///< number of elements of muid
  size_t bestidx = static_cast<size_t>(-1);  ///< index in muid and trk.kalman of the best candidate
  size_t bestidx3d = static_cast<size_t>(-1);  ///< index of the best candidate among the three-dimensional tracks
};

}  // namespace zev
