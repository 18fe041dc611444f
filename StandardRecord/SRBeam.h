// zev::SRBeam: the beam-line parent of the neutrino, copied from the generator's flux record.
#pragma once

#include "StandardRecord/SRConstants.h"
#include "TVector3.h"

namespace zev {

class SRBeam {
 public:
  /// Missing input: the fields set here take their missing-input values; every other field keeps its value.
  void setDefault() {
    tv.SetXYZ(-5, -5, -5);
    tp.SetXYZ(-5, -5, -5);
    tptype = -5;
    nimpwt = -5;
    ndecay = -5;
    v.SetXYZ(-5, -5, -5);
    pdp.SetXYZ(-5, -5, -5);
    ppdxdz = -5;
    ppdydz = -5;
    pppz = -5;
    ppenergy = -5;
    ppmedium = -5;
    ptype = -5;
    ppv.SetXYZ(-5, -5, -5);
  }

  TVector3 tv{kSignalingNaN, kSignalingNaN, kSignalingNaN};  ///< position where the parent left the target, cm
  TVector3 tp{kSignalingNaN, kSignalingNaN, kSignalingNaN};  ///< momentum of the parent at the target exit, GeV
  float runjob = 0;  ///< run number of the flux simulation
  int potnum = 0;  ///< event number in the flux simulation
  int tptype = 0;  ///< particle code of the parent at the target exit
  float nimpwt = kSignalingNaNF;  ///< importance weight of the flux entry
  int ndecay = 0;  ///< decay mode code of the parent
  TVector3 v{kSignalingNaN, kSignalingNaN, kSignalingNaN};  ///< decay position of the parent, cm
  TVector3 pdp{kSignalingNaN, kSignalingNaN, kSignalingNaN};  ///< momentum of the parent at its decay, GeV
  float ppdxdz = kSignalingNaNF;  ///< direction slope dx/dz of the parent at its production
  float ppdydz = kSignalingNaNF;  ///< direction slope dy/dz of the parent at its production
  float pppz = kSignalingNaNF;  ///< momentum component along z of the parent at its production, GeV
  float ppenergy = kSignalingNaNF;  ///< energy of the parent at its production, GeV
  int ppmedium = 0;  ///< material code where the parent was produced
  int ptype = 0;  ///< particle code of the parent
  TVector3 ppv{kSignalingNaN, kSignalingNaN, kSignalingNaN};  ///< production position of the parent, cm
};

}  // namespace zev
