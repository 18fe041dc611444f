// zev::SRShowerLID: a shower with its per-hypothesis likelihoods.
// Held by no member of the record; defined with it and kept in its dictionary.
#pragma once

#include "StandardRecord/SRConstants.h"
#include "StandardRecord/SREnums.h"
#include "TVector3.h"

namespace zev {

class SRShowerLID {
 public:
  unsigned short nhit = 65535;  ///< number of hits
  unsigned short nhitx = 65535;  ///< number of hits in x planes
  unsigned short nhity = 65535;  ///< number of hits in y planes
  unsigned short nplane = 65535;  ///< number of planes spanned, both views
  unsigned short maxplanecont = 65535;  ///< longest run of consecutive planes with hits
  unsigned short maxplanegap = 65535;  ///< longest run of consecutive planes without hits
  float calE = kSignalingNaNF;  ///< calorimetric energy, GeV
  TVector3 start;  ///< start point, cm
  TVector3 dir;  ///< unit direction
  float len = kSignalingNaNF;  ///< length, cm
  View_t view = kX;  ///< view of the shower
  float width = kSignalingNaNF;  ///< transverse radius of the shower, cm
  unsigned short nplanex = 65535;  ///< number of x planes spanned
  unsigned short nplaney = 65535;  ///< number of y planes spanned
  float gap = kSignalingNaNF;  ///< gap between the vertex and the start of the shower, cm
  TVector3 stop;  ///< end point, cm
  float shwE = kSignalingNaNF;  ///< shower energy, GeV
  float vtxE = kSignalingNaNF;  ///< energy deposited near the vertex, GeV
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
  float costheta = kSignalingNaNF;  ///< cosine of the shower angle
};

}  // namespace zev
