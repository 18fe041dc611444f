// zev::SRQWShower: one shower of the shower-reconstruction package, held by the electron-neutrino sandbox.
#pragma once

#include "StandardRecord/SRConstants.h"
#include "StandardRecord/SREnums.h"
#include "TVector3.h"

namespace zev {

class SRQWShower {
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
  float shwE = kSignalingNaNF;  ///< shower energy of the shower reconstruction, GeV
  float vtxE = kSignalingNaNF;  ///< energy deposited near the vertex, GeV
};

}  // namespace zev
