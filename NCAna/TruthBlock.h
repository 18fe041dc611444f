// The truth pieces of the neutral-current study trees: the oscillation weight of an interaction,
// the quasi-elastic test, and the primary neutral pions of an event (the slice tree's most
// energetic pion and its decay; the beam study's pions that decay into two photons inside the
// detector box).
#pragma once

#include <vector>

#include "Simulation/ParticleNavigator.h"
#include "nusimdata/SimulationBase/MCFlux.h"
#include "nusimdata/SimulationBase/MCNeutrino.h"
#include "nusimdata/SimulationBase/MCTruth.h"

namespace ncs {

/// Oscillation weight of a fixed two-flavour formula at the far detector: s = sin^2(2.4117345/E)
/// with E the neutrino energy (GeV, not guarded against 0); pdg the interacting neutrino's code,
/// fluxType its code at production, ccnc 0 for charged current.
double OscWeight(int ccnc, int pdg, int fluxType, double energy);
double SimpleOscProb(const simb::MCFlux& flux, const simb::MCNeutrino& nu);

/// Interaction types 0 and 1001 count as quasi-elastic.
inline bool IsQE(int interactionType) { return interactionType == 0 || interactionType == 1001; }

struct PhotonValues {
  float e = -1, px = -1, py = -1, pz = -1;
};

/// The slice tree's pion block: every primary pi0 of the event (the first 20 stored) and the most
/// energetic one (the first of equal energies).
struct Pi0Block {
  std::vector<const simb::MCParticle*> pions;  // every primary pi0, navigator order
  const simb::MCParticle* chosen = nullptr;
  int hasPi0 = 0, hasP2GG = 0, pmPDG = -1, nDaus = 0;
  int dausPDG[5] = {0, 0, 0, 0, 0};
  float epi0 = -1;
  PhotonValues gam1, gam2;
};

/// Daughters and mother are looked up in the navigator, whose error ends the job for an id it
/// does not hold.
Pi0Block NeutralPions(const sim::ParticleNavigator& nav);

/// A primary pi0 of the beam study: inside 0 <= z <= 1300, |x|, |y| <= 200 cm, decaying into
/// exactly two photons.
struct BoxPion {
  const simb::MCParticle* pion = nullptr;
  const simb::MCParticle* gam1 = nullptr;
  const simb::MCParticle* gam2 = nullptr;
};
std::vector<BoxPion> PionsInBox(const sim::ParticleNavigator& nav);

/// The beam study's parent lookup: the positions of the interactions identical to the matched
/// one (same neutrino code, current, mode and lepton code, exactly equal neutrino four-momentum),
/// in list order; the last one's flux record holds the parent.
std::vector<std::size_t> IdenticalInteractions(const std::vector<simb::MCTruth>& truths, const simb::MCNeutrino& nu);

}  // namespace ncs
