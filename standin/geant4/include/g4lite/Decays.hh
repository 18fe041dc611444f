// The engine's decay channels and decay kinematics (rest frame of the parent).
#pragma once

#include <vector>

#include <CLHEP/Vector/LorentzVector.h>

namespace g4lite {

struct DecayChannel {
  double branching;
  std::vector<int> daughters;  // PDG codes for the particle (the antiparticle conjugates them)
};

/// Channels of |pdg|, nullptr when the engine has none.
const std::vector<DecayChannel>* DecayChannelsOf(int pdg);
/// Daughters of one decay of `pdg`, chosen by branching fraction.
std::vector<int> ChooseChannel(int pdg);
/// Momenta of `masses` from a parent of mass M at rest, by n-body phase space (empty when
/// the channel is closed).
std::vector<CLHEP::HepLorentzVector> PhaseSpace(double M, const std::vector<double>& masses);
/// Electron (or positron), then the two neutrinos, of a muon decay at rest: the electron's
/// energy from the V-A Michel spectrum 2x^2(3 - 2x), isotropic (no polarisation).
std::vector<CLHEP::HepLorentzVector> MichelDecay(double muonMass, double electronMass);

}  // namespace g4lite
