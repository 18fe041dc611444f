// zev::SRSLid: electron identification of one shower.
#pragma once

#include "StandardRecord/SRConstants.h"

namespace zev {

class SRSLid {
 public:
  /// Missing input: the fields set here take their missing-input values; every other field keeps its value.
  void setDefault() {
    ann = -5;
    anne = -5;
    ismuon = -5;
    eglll = -5;
    egllt = -5;
    emulll = -5;
    emullt = -5;
    epi0lll = -5;
    epi0llt = -5;
    eplll = -5;
    epllt = -5;
    enlll = -5;
    enllt = -5;
    epilll = -5;
    epillt = -5;
    vtxgev = -5;
    pi0mass = -5;
    shwEFrac = -5;
    gap = -5;
    costheta = -5;
    elll = -5;
    ellt = -5;
    mulll = -5;
    mullt = -5;
    invglll = -5;
  }

  float ann = kSignalingNaNF;  ///< identification value of the shower
  float anne = kSignalingNaNF;  ///< the same identification with the energy as input
  int ismuon = 0;  ///< 1 when the shower is taken for a muon, else 0
  float eglll = kSignalingNaNF;  ///< electron against photon, longitudinal
  float egllt = kSignalingNaNF;  ///< electron against photon, transverse
  float emulll = kSignalingNaNF;  ///< electron against muon, longitudinal
  float emullt = kSignalingNaNF;  ///< electron against muon, transverse
  float epi0lll = kSignalingNaNF;  ///< electron against neutral pion, longitudinal
  float epi0llt = kSignalingNaNF;  ///< electron against neutral pion, transverse
  float eplll = kSignalingNaNF;  ///< electron against proton, longitudinal
  float epllt = kSignalingNaNF;  ///< electron against proton, transverse
  float enlll = kSignalingNaNF;  ///< electron against neutron, longitudinal
  float enllt = kSignalingNaNF;  ///< electron against neutron, transverse
  float epilll = kSignalingNaNF;  ///< electron against charged pion, longitudinal
  float epillt = kSignalingNaNF;  ///< electron against charged pion, transverse
  float vtxgev = kSignalingNaNF;  ///< energy near the vertex, GeV
  float pi0mass = kSignalingNaNF;  ///< neutral-pion mass estimate
  float shwEFrac = kSignalingNaNF;  ///< shower energy fraction
  float gap = kSignalingNaNF;  ///< gap between the vertex and the start of the shower, cm
  float costheta = kSignalingNaNF;  ///< cosine of the shower angle
  float elll = kSignalingNaNF;  ///< electron hypothesis alone, longitudinal
  float ellt = kSignalingNaNF;  ///< electron hypothesis alone, transverse
  float mulll = kSignalingNaNF;  ///< muon hypothesis alone, longitudinal
  float mullt = kSignalingNaNF;  ///< muon hypothesis alone, transverse
  float invglll = kSignalingNaNF;  ///< longitudinal likelihood of the reversed-photon hypothesis
};

}  // namespace zev
