// The calibrator service: turns a cell hit at a position along its cell into a calibrated energy
// deposit (corrected PE, MIP, GeV, position, time), and gives the scale from summed hit energy to
// calorimetric energy. This form holds flat constants from its configuration; the calibration
// caches take their place behind the same calls (docs/event-data-model.md).
#pragma once

#include "RecoBaseHit/CellHit.h"
#include "RecoBaseHit/RecoHit.h"
#include "art/Framework/Services/Registry/ServiceMacros.h"
#include "fhiclcpp/ParameterSet.h"

namespace art {
class ActivityRegistry;
}

namespace calib {

class Calibrator {
public:
  /// Keys, all optional: "PECorrPerPE" (attenuation-corrected PE per PE, default 1),
  /// "PEPerMIP" (corrected PE of a minimum-ionising deposit, default 40), "GeVPerPECorr" (GeV per
  /// corrected PE, default 0.0005), "GeVToCalorimetricScale" (default 1). Every value must be > 0;
  /// another value throws cet::exception "Configuration" naming the key.
  Calibrator(const fhicl::ParameterSet& pset, art::ActivityRegistry& reg);
  explicit Calibrator(const fhicl::ParameterSet& pset);

  /// The calibrated deposit of `hit` at `w` (cm) along its cell: y for a hit of an X-view plane,
  /// x for a Y-view plane. Position from the geometry's cell centre with w in the along-cell
  /// coordinate, time TNS. A hit without positive PE gives the default, uncalibrated hit. The same
  /// hit and w always give the same result.
  rb::RecoHit MakeRecoHit(const rb::CellHit& hit, double w) const;

  /// Factor from a sum of hit energies (GeV) to calorimetric energy; constant for the job.
  double GetGeVToCalorimetricScale() const { return fGeVToCalorimetricScale; }

private:
  double fPECorrPerPE;
  double fPEPerMIP;
  double fGeVPerPECorr;
  double fGeVToCalorimetricScale;
};

}  // namespace calib

DECLARE_ART_SERVICE(calib::Calibrator, LEGACY)
