// Interaction types of the muon-identification training and validation: 0-3 charged current of
// a neutrino other than an electron neutrino, by generator mode (quasi-elastic, resonant, deep
// inelastic, coherent); 4 electron-neutrino charged current; 5 neutral current; 6 none.
#pragma once

#include "nusimdata/SimulationBase/MCTruth.h"

namespace remid {

constexpr int kNoInteraction = 6;

/// The type of `truth`; a charged-current mode outside 0-3 keeps `previous`.
inline int InteractionType(const simb::MCTruth& truth, int previous)
{
  const simb::MCNeutrino& nu = truth.GetNeutrino();
  if (nu.CCNC() == 1) return 5;
  const int pdg = nu.Nu().PdgCode();
  if (pdg == 12 || pdg == -12) return 4;
  if (nu.Mode() >= 0 && nu.Mode() <= 3) return nu.Mode();
  return previous;
}

}  // namespace remid
