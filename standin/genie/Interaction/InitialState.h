// The initial state of an interaction: probe code and four-momentum, target and its four-momentum.
#pragma once

#include "Interaction/Target.h"
#include "TLorentzVector.h"

namespace genie {

class InitialState {
public:
  InitialState() = default;
  InitialState(int tgtPdg, int probePdg) : fProbePdg(probePdg), fTarget(tgtPdg) {}

  int ProbePdg() const { return fProbePdg; }
  int TgtPdg() const { return fTarget.Pdg(); }
  const Target& Tgt() const { return fTarget; }
  Target* TgtPtr() { return &fTarget; }
  const TLorentzVector* GetProbeP4() const { return &fProbeP4; }
  const TLorentzVector* GetTgtP4() const { return &fTgtP4; }
  /// Probe energy (GeV) in the frame the four-momenta are given in.
  double ProbeE() const { return fProbeP4.E(); }

  void SetProbePdg(int pdg) { fProbePdg = pdg; }
  void SetProbeP4(const TLorentzVector& p4) { fProbeP4 = p4; }
  void SetTgtP4(const TLorentzVector& p4) { fTgtP4 = p4; }

private:
  int fProbePdg = 0;
  Target fTarget;
  TLorentzVector fProbeP4;
  TLorentzVector fTgtP4;
};

}  // namespace genie
