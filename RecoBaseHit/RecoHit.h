// A calibrated energy deposit, made on demand by the calibrator from one cell hit at a position
// along the cell. A negative corrected PE, MIP or GeV (the default -1) marks an uncalibrated hit.
#pragma once

#include <iosfwd>

#include "Utilities/func/Assert.h"

namespace rb {

class RecoHit {
public:
  RecoHit() = default;

  /// True when the corrected PE, MIP and GeV are all >= 0.
  bool IsCalibrated() const { return fPECorr >= 0 && fMIP >= 0 && fGeV >= 0; }
  /// The energies; each requires its own value >= 0 (callers test IsCalibrated() first).
  float PECorr() const
  {
    ONYX_ASSERT(fPECorr >= 0 && "Not calibrated");
    return fPECorr;
  }
  float MIP() const
  {
    ONYX_ASSERT(fMIP >= 0 && "Not calibrated");
    return fMIP;
  }
  float GeV() const
  {
    ONYX_ASSERT(fGeV >= 0 && "Not calibrated");
    return fGeV;
  }
  float X() const { return fX; }
  float Y() const { return fY; }
  float Z() const { return fZ; }
  float T() const { return fT; }

  void SetPECorr(float v) { fPECorr = v; }
  void SetMIP(float v) { fMIP = v; }
  void SetGeV(float v) { fGeV = v; }
  void SetX(float v) { fX = v; }
  void SetY(float v) { fY = v; }
  void SetZ(float v) { fZ = v; }
  void SetT(float v) { fT = v; }

  /// Writes the hit to standard output followed by a line end.
  void Print() const;

  float fPECorr = -1;
  float fMIP = -1;
  float fGeV = -1;
  float fX = 0;
  float fY = 0;
  float fZ = 0;
  float fT = 0;
};

/// Fixed notation, precision 2 (left set), values in width 5: "PECor = " " MIP = " " GeV = " " X = "
/// " Y = " " Z = ". An uncalibrated energy prints as its stored (negative) value.
std::ostream& operator<<(std::ostream& o, const RecoHit& h);

}  // namespace rb
