// The cosmic veto's per-slice record: the first track's live distances to the detector edge, its
// share of the slice, its steepness and the verdict of each cut. Plain copyable value; the
// defaults (-5, flags true) are what a slice without a track keeps.
#pragma once

#include <cstdint>

namespace presel {

class Veto {
public:
  Veto() = default;
  /// Note the order: angleVar comes before angleVarOld, the reverse of the field order.
  Veto(uint32_t nCell, float fwdDist, float bakDist, double ratio, double dirY, double angle, double angleVar,
       double angleVarOld, bool passThru, bool passThruOld, bool passAngle, bool passAngleFirstAnal, bool keep)
    : fNCell(nCell), fFwdDist(fwdDist), fBakDist(bakDist), fRatio(ratio), fDirY(dirY), fAngle(angle),
      fAngleVarOld(angleVarOld), fAngleVar(angleVar), fPassThru(passThru), fPassThruOld(passThruOld),
      fPassAngle(passAngle), fPassAngleFirstAnal(passAngleFirstAnal), fKeep(keep)
  {
  }

  uint32_t NCell() const { return fNCell; }
  float FwdDist() const { return fFwdDist; }
  float BakDist() const { return fBakDist; }
  double Ratio() const { return fRatio; }
  double DirY() const { return fDirY; }
  double Angle() const { return fAngle; }
  double AngleVar() const { return fAngleVar; }
  double AngleVarOld() const { return fAngleVarOld; }
  bool PassThru() const { return fPassThru; }
  bool PassThruOld() const { return fPassThruOld; }
  bool PassAngle() const { return fPassAngle; }
  bool PassAngleFirstAnal() const { return fPassAngleFirstAnal; }
  bool Keep() const { return fKeep; }

  void SetNCell(uint32_t v) { fNCell = v; }
  void SetFwdDist(float v) { fFwdDist = v; }
  void SetBakDist(float v) { fBakDist = v; }
  void SetRatio(double v) { fRatio = v; }
  void SetDirY(double v) { fDirY = v; }
  void SetAngle(double v) { fAngle = v; }
  void SetAngleVar(double v) { fAngleVar = v; }
  void SetAngleVarOld(double v) { fAngleVarOld = v; }
  void SetPassThru(bool v) { fPassThru = v; }
  void SetPassThruOld(bool v) { fPassThruOld = v; }
  void SetPassAngle(bool v) { fPassAngle = v; }
  void SetPassAngleFirstAnal(bool v) { fPassAngleFirstAnal = v; }
  void SetKeep(bool v) { fKeep = v; }

private:
  // Declaration order is the stored layout.
  uint32_t fNCell = static_cast<uint32_t>(-5);  // the missing value -5, read back as 4294967291
  float fFwdDist = -5;
  float fBakDist = -5;
  double fRatio = -5;
  double fDirY = -5;
  double fAngle = -5;
  double fAngleVarOld = -5;
  double fAngleVar = -5;
  bool fPassThru = true;
  bool fPassThruOld = true;
  bool fPassAngle = true;
  bool fPassAngleFirstAnal = true;
  bool fKeep = true;
};

}  // namespace presel
