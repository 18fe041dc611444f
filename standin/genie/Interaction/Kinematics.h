// Kinematic variables of an interaction (GeV units). Each value can be stored as "selected" (the
// one the generator drew) or as a running value; the getters read the selected value when asked
// to and one was set, else the running one (0 when never set).
#pragma once

#include "TLorentzVector.h"

namespace genie {

class Kinematics {
public:
  Kinematics() = default;

  double x(bool selected = false) const { return Get(kX, selected); }
  double y(bool selected = false) const { return Get(kY, selected); }
  double t(bool selected = false) const { return Get(kT, selected); }
  double W(bool selected = false) const { return Get(kW, selected); }
  double Q2(bool selected = false) const { return Get(kQ2, selected); }
  double q2(bool selected = false) const { return Get(kq2, selected); }
  void Setx(double v, bool selected = false) { Set(kX, v, selected); }
  void Sety(double v, bool selected = false) { Set(kY, v, selected); }
  void Sett(double v, bool selected = false) { Set(kT, v, selected); }
  void SetW(double v, bool selected = false) { Set(kW, v, selected); }
  void SetQ2(double v, bool selected = false) { Set(kQ2, v, selected); }
  void Setq2(double v, bool selected = false) { Set(kq2, v, selected); }

  const TLorentzVector& FSLeptonP4() const { return fFSLeptonP4; }
  const TLorentzVector& HadSystP4() const { return fHadSystP4; }
  void SetFSLeptonP4(const TLorentzVector& p4) { fFSLeptonP4 = p4; }
  void SetHadSystP4(const TLorentzVector& p4) { fHadSystP4 = p4; }

private:
  enum Var { kX, kY, kT, kW, kQ2, kq2, kNVars };
  double Get(Var v, bool selected) const { return selected && fHasSel[v] ? fSel[v] : fRun[v]; }
  void Set(Var v, double value, bool selected) {
    if (selected) {
      fSel[v] = value;
      fHasSel[v] = true;
    } else {
      fRun[v] = value;
    }
  }
  double fRun[kNVars] = {};
  double fSel[kNVars] = {};
  bool fHasSel[kNVars] = {};
  TLorentzVector fFSLeptonP4;
  TLorentzVector fHadSystP4;
};

}  // namespace genie
