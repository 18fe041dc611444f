// The target of an interaction: the nucleus (or free nucleon) code 100ZZZAAAI with Z and A, and
// the struck nucleon and quark.
#pragma once

#include "TLorentzVector.h"

namespace genie {

class Target {
public:
  Target() = default;
  explicit Target(int pdg) { SetId(pdg); }

  int Pdg() const { return fTgtPdg; }
  int Z() const { return fZ; }
  int A() const { return fA; }
  int N() const { return fA - fZ; }
  bool IsNucleus() const { return fA > 1; }
  bool HitNucIsSet() const { return fHitNucPdg != 0; }
  int HitNucPdg() const { return fHitNucPdg; }
  int HitQrkPdg() const { return fHitQrkPdg; }
  bool HitSeaQrk() const { return fHitSeaQrk; }
  const TLorentzVector* HitNucP4Ptr() const { return &fHitNucP4; }
  const TLorentzVector& HitNucP4() const { return fHitNucP4; }

  /// A nucleus code 100ZZZAAAI, or a free nucleon (2212 as 1000010010, 2112 as 1000000010).
  void SetId(int pdg) {
    if (pdg == 2212) pdg = 1000010010;
    if (pdg == 2112) pdg = 1000000010;
    fTgtPdg = pdg;
    fZ = (pdg / 10000) % 1000;
    fA = (pdg / 10) % 1000;
  }
  void SetHitNucPdg(int pdg) { fHitNucPdg = pdg; }
  void SetHitQrkPdg(int pdg) { fHitQrkPdg = pdg; }
  void SetHitSeaQrk(bool sea) { fHitSeaQrk = sea; }
  void SetHitNucP4(const TLorentzVector& p4) { fHitNucP4 = p4; }

private:
  int fTgtPdg = 0;
  int fZ = 0;
  int fA = 0;
  int fHitNucPdg = 0;
  int fHitQrkPdg = 0;
  bool fHitSeaQrk = false;
  TLorentzVector fHitNucP4;
};

}  // namespace genie
