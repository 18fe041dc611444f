// zev::SRContain: containment variables.
#pragma once

#include "StandardRecord/SRConstants.h"

namespace zev {

class SRContain {
 public:
  virtual ~SRContain() = default;
  /// Missing input: the fields set here take their missing-input values; every other field keeps its value.
  virtual void setDefault() {
    numucontain = false;
    nuecontain = false;
    missE = -5;
    cosfwddist = -5;
    cosfwdcell = -5;
    cosfwdair = -5;
    cosfwdsteel = -5;
    cosbakdist = -5;
    cosbakcell = -5;
    cosbakair = -5;
    cosbaksteel = -5;
    kalfwddist = -5;
    kalfwdcell = -5;
    kalfwdair = -5;
    kalfwdsteel = -5;
    kalbakdist = -5;
    kalbakcell = -5;
    kalbakair = -5;
    kalbaksteel = -5;
    cosyposattrans = -5;
    kalyposattrans = -5;
    xmin2 = -5;
    ymin2 = -5;
    zmin2 = -5;
    xmax2 = -5;
    ymax2 = -5;
    zmax2 = -5;
    xmint = -5;
    ymint = -5;
    zmint = -5;
    xmaxt = -5;
    ymaxt = -5;
    zmaxt = -5;
  }

  bool numucontain = false;  ///< the slice passes the muon-neutrino containment
  bool nuecontain = false;  ///< the slice passes the electron-neutrino containment
  float missE = kSignalingNaNF;  ///< missing energy
  float cosfwddist = kSignalingNaNF;  ///< forward distance of the cosmic track to the edge, cm
  int cosfwdcell = 0;  ///< the same in cells
  float cosfwdair = kSignalingNaNF;  ///< air crossed on the forward projection of the cosmic track
  float cosfwdsteel = kSignalingNaNF;  ///< steel crossed on that projection
  float cosbakdist = kSignalingNaNF;  ///< backward distance of the cosmic track to the edge, cm
  int cosbakcell = 0;  ///< the same in cells
  float cosbakair = kSignalingNaNF;  ///< air crossed on the backward projection of the cosmic track
  float cosbaksteel = kSignalingNaNF;  ///< steel crossed on that projection
  float kalfwddist = kSignalingNaNF;  ///< forward distance of the Kalman track to the edge, cm
  int kalfwdcell = 0;  ///< the same in cells
  float kalfwdair = kSignalingNaNF;  ///< air crossed on the forward projection of the Kalman track
  float kalfwdsteel = kSignalingNaNF;  ///< steel crossed on that projection
  float kalbakdist = kSignalingNaNF;  ///< backward distance of the Kalman track to the edge, cm
  int kalbakcell = 0;  ///< the same in cells
  float kalbakair = kSignalingNaNF;  ///< air crossed on the backward projection of the Kalman track
  float kalbaksteel = kSignalingNaNF;  ///< steel crossed on that projection
  float cosyposattrans = kSignalingNaNF;  ///< y of the cosmic track at the transition plane
  float kalyposattrans = kSignalingNaNF;  ///< y of the Kalman track at the transition plane
  float xmin2 = kSignalingNaNF;
  float ymin2 = kSignalingNaNF;
  float zmin2 = kSignalingNaNF;
  float xmax2 = kSignalingNaNF;
  float ymax2 = kSignalingNaNF;
  float zmax2 = kSignalingNaNF;
  float xmint = kSignalingNaNF;
  float ymint = kSignalingNaNF;
  float zmint = kSignalingNaNF;
  float xmaxt = kSignalingNaNF;
  float ymaxt = kSignalingNaNF;
  float zmaxt = kSignalingNaNF;
};

}  // namespace zev
