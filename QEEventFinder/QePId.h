// The per-slice quasi-elastic identification record: the kNN score (rb::PID value; -5 when no
// classification ran, -1 when the energy estimates were out of range; code 14) and the inputs it
// was computed from. Filled by QeFinder for every non-noise slice, read through the association
// with the slice.
#pragma once

#include "RecoBase/PID.h"

namespace qeef {

class QePId : public rb::PID {
public:
  QePId() { ZeroInputs(); }
  QePId(int pdg, double val) : rb::PID(pdg, val) { ZeroInputs(); }
  ~QePId() = default;

  /// Interaction mode; nothing in this system sets it.
  int Mode() const { return fMode; }
  /// Tracks of the classified topology (1 or 2), or the slice's track count when the energy
  /// inputs were out of range; 0 when nothing ran.
  int Ntrk() const { return fNtrk; }
  double OffTrkE() const { return fOffTrkE; }
  double Ediff() const { return fEdiff; }
  double EdiffZ() const { return fEdiffZ; }
  double Dedx() const { return fDedx; }

  void SetNtrk(int n) { fNtrk = n; }
  void SetOffTrkE(double v) { fOffTrkE = v; }
  void SetEdiff(double v) { fEdiff = v; }
  void SetEdiffZ(double v) { fEdiffZ = v; }
  void SetDedx(double v) { fDedx = v; }

private:
  void ZeroInputs()
  {
    SetNtrk(0);
    SetOffTrkE(0);
    SetEdiff(0);
    SetEdiffZ(0);
    SetDedx(0);
  }

  int fMode = 0;
  int fNtrk = 0;
  double fOffTrkE = 0;  ///< off-track energy over the tracks' energy
  double fEdiff = 0;    ///< (angle-based - track-based QE energy) / track-based
  double fEdiffZ = 0;   ///< the same difference over the angle-based estimate's error
  double fDedx = 0;     ///< second track's mean dE/dx over the muon's (two tracks only)
};

}  // namespace qeef
