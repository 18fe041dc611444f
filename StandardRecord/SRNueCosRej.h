// zev::SRNueCosRej: cosmic rejection of electron-neutrino candidates; each field copies one quantity of the slice's electron-neutrino cosmic-rejection record.
#pragma once

#include "StandardRecord/SRConstants.h"

namespace zev {

class SRNueCosRej {
 public:
  /// Missing input: the fields set here take their missing-input values; every other field keeps its value.
  void setDefault() {
    hitplane = -5;
    pngptp = -5;
    partptp = -5;
    photptp = -5;
    starttop = -5;
    startbottom = -5;
    startfront = -5;
    startback = -5;
    startwest = -5;
    starteast = -5;
    stoptop = -5;
    stopbottom = -5;
    stopfront = -5;
    stopback = -5;
    stopwest = -5;
    stopeast = -5;
    dang = -5;
    vtxdoca = -5;
    showermaxx = -5;
    showermaxy = -5;
    showermaxz = -5;
  }

  float hitplane = kSignalingNaNF;  ///< hits per plane
  float pngptp = kSignalingNaNF;  ///< transverse momentum of the prongs
  float partptp = kSignalingNaNF;  ///< transverse momentum of the particle showers
  float photptp = kSignalingNaNF;  ///< transverse momentum of the photon showers
  float starttop = kSignalingNaNF;  ///< start to the top face
  float startbottom = kSignalingNaNF;  ///< start to the bottom face
  float startfront = kSignalingNaNF;  ///< start to the front face
  float startback = kSignalingNaNF;  ///< start to the back face
  float startwest = kSignalingNaNF;  ///< start to the west face
  float starteast = kSignalingNaNF;  ///< start to the east face
  float stoptop = kSignalingNaNF;  ///< end to the top face
  float stopbottom = kSignalingNaNF;  ///< end to the bottom face
  float stopfront = kSignalingNaNF;  ///< end to the front face
  float stopback = kSignalingNaNF;  ///< end to the back face
  float stopwest = kSignalingNaNF;  ///< end to the west face
  float stopeast = kSignalingNaNF;  ///< end to the east face
  float dang = kSignalingNaNF;  ///< angle to the next shower
  float vtxdoca = kSignalingNaNF;  ///< distance of the shower to the vertex, cm
  float showermaxx = kSignalingNaNF;  ///< x of the shower maximum, cm
  float showermaxy = kSignalingNaNF;  ///< y of the shower maximum, cm
  float showermaxz = kSignalingNaNF;  ///< z of the shower maximum, cm
};

}  // namespace zev
