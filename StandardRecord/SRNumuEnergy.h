// zev::SRNumuEnergy: the muon-neutrino energy estimator's values for the slice.
#pragma once

#include "StandardRecord/SRConstants.h"

namespace zev {

class SRNumuEnergy {
 public:
  virtual ~SRNumuEnergy() = default;
  /// Missing input: the fields set here take their missing-input values; every other field keeps its value.
  virtual void setDefault() {
    E = -5;
    calccE = -5;
    trkqeE = -5;
    trknonqeE = -5;
    angleE = -5;
    angleerror = -5;
    hadcalE = -5;
    hadtrkE = -5;
    ucccE = -5;
    fsE = -5;
    ndtrklenact = -5;
    ndtrklencat = -5;
    ndtrkcalactE = -5;
    ndtrkcaltranE = -5;
    ndtrkcalcatE = -5;
    ndhadcalactE = -5;
    ndhadcaltranE = -5;
    ndhadcalcatE = -5;
    ndhadtrkactE = -5;
    ndhadtrktranE = -5;
    ndhadtrkcatE = -5;
    ndtrktranx = 999;
    ndtrktrany = 999;
  }

  float E = kSignalingNaNF;  ///< neutrino energy estimate, GeV
  float calccE = kSignalingNaNF;  ///< calorimetric charged-current energy, GeV
  float trkqeE = kSignalingNaNF;  ///< quasi-elastic energy from the muon track, GeV
  float trknonqeE = kSignalingNaNF;  ///< non-quasi-elastic energy from the muon track, GeV
  float angleE = kSignalingNaNF;  ///< quasi-elastic energy from the muon angle, GeV
  float angleerror = kSignalingNaNF;  ///< error of angleE, GeV
  float hadcalE = kSignalingNaNF;  ///< calorimetric hadronic energy, GeV
  float hadtrkE = kSignalingNaNF;  ///< hadronic energy on the muon track, GeV
  float ucccE = kSignalingNaNF;  ///< energy for an uncontained charged-current slice, GeV
  float fsE = kSignalingNaNF;  ///< energy of the scattering-based estimate, GeV
  float ndtrklenact = kSignalingNaNF;  ///< muon track length in the active region, cm
  float ndtrklencat = kSignalingNaNF;  ///< muon track length in the muon catcher, cm
  float ndtrkcalactE = kSignalingNaNF;  ///< calorimetric muon-track energy, active region, GeV
  float ndtrkcaltranE = kSignalingNaNF;  ///< the same, transition region
  float ndtrkcalcatE = kSignalingNaNF;  ///< the same, muon catcher
  float ndhadcalactE = kSignalingNaNF;  ///< calorimetric hadronic energy, active region, GeV
  float ndhadcaltranE = kSignalingNaNF;  ///< the same, transition region
  float ndhadcalcatE = kSignalingNaNF;  ///< the same, muon catcher
  float ndhadtrkactE = kSignalingNaNF;  ///< hadronic energy on the track, active region, GeV
  float ndhadtrktranE = kSignalingNaNF;  ///< the same, transition region
  float ndhadtrkcatE = kSignalingNaNF;  ///< the same, muon catcher
  float ndtrktranx = kSignalingNaNF;  ///< x of the muon track at the transition, cm
  float ndtrktrany = kSignalingNaNF;  ///< y of the muon track at the transition, cm
};

}  // namespace zev
