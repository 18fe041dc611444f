// zev::SRNuePresel: electron-neutrino preselection variables, computed by the producer from the slice, its tracks and its first vertex.
#pragma once

#include "StandardRecord/SRConstants.h"
#include "TVector3.h"

namespace zev {

class SRNuePresel {
 public:
  float calE = kSignalingNaNF;  ///< calorimetric energy of the slice, GeV
  int ncell = 0;  ///< number of calibrated hits of the slice
  float lengthdiscrete2d = kSignalingNaNF;  ///< length of the first two-dimensional discrete track, cm; 0 without one
  float lengthdiscretemerge = kSignalingNaNF;  ///< length of the first discrete track, cm; 0 without one
  float lengthkalman = kSignalingNaNF;  ///< length of the first Kalman track, cm; 0 without one
  float fracmip = kSignalingNaNF;  ///< fraction of calibrated hits in the range of a minimum-ionising particle; -1 without calibrated hits
  TVector3 vtx;  ///< position of the first vertex, cm
  TVector3 mean;  ///< mean hit position of the slice, cm
  int cellstoedge = 0;  ///< fewest cells between the slice and the detector edge
  int planestofront = 0;  ///< planes between the slice and the front of the detector
  int planestoback = 0;  ///< planes between the slice and the back of the detector
  bool passfid = false;  ///< the slice lies in the fiducial volume
  bool passpre = false;  ///< the slice passes the preselection
};

}  // namespace zev
