// The exclusive final-state tag of an interaction: charm, resonance, pion and nucleon counts.
#pragma once

#include "Interaction/ScatteringType.h"

namespace genie {

class XclsTag {
public:
  XclsTag() = default;

  bool IsCharmEvent() const { return fIsCharmEvent; }
  int CharmHadronPdg() const { return fCharmedHadronPdg; }
  Resonance_t Resonance() const { return fResonance; }
  int NPions() const { return fNPiPlus + fNPi0 + fNPiMinus; }
  int NPiPlus() const { return fNPiPlus; }
  int NPi0() const { return fNPi0; }
  int NPiMinus() const { return fNPiMinus; }
  int NNucleons() const { return fNProtons + fNNeutrons; }
  int NProtons() const { return fNProtons; }
  int NNeutrons() const { return fNNeutrons; }

  void SetCharm(int charmedHadronPdg = 0) {
    fIsCharmEvent = true;
    fCharmedHadronPdg = charmedHadronPdg;
  }
  void UnsetCharm() {
    fIsCharmEvent = false;
    fCharmedHadronPdg = 0;
  }
  void SetResonance(Resonance_t res) { fResonance = res; }
  void SetNPions(int npiPlus, int npi0, int npiMinus) {
    fNPiPlus = npiPlus;
    fNPi0 = npi0;
    fNPiMinus = npiMinus;
  }
  void SetNNucleons(int np, int nn) {
    fNProtons = np;
    fNNeutrons = nn;
  }

private:
  bool fIsCharmEvent = false;
  int fCharmedHadronPdg = 0;
  Resonance_t fResonance = kNoResonance;
  int fNProtons = 0;
  int fNNeutrons = 0;
  int fNPi0 = 0;
  int fNPiPlus = 0;
  int fNPiMinus = 0;
};

}  // namespace genie
