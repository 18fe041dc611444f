/*
 * Derives truth quantities from simulation records without keeping state: an oscillation weight
 * from neutrino codes and energy, neutral pions from the primaries of a particle navigator, and
 * the list positions of matching interactions. The pion results hold bare pointers to the
 * navigator's particles, so they can be used only while those exist.
 */
#include "NCAna/TruthBlock.h"

#include <cmath>
#include <algorithm>
#include <cstdlib>

namespace ncs {

double OscWeight(int ccnc, int pdg, int fluxType, double energy)
{
  // At 2 GeV the phase is about 1.206 and s about 0.873, so a charged-current muon neutrino that
  // stays one weighs 0.127 and one that arrives as an electron neutrino 0.044. Codes are compared
  // without sign, so antineutrinos get the same weights.
  const double sn = std::sin(2.4117345 / energy);
  const double s = sn * sn;
  const int p = std::abs(pdg), t = std::abs(fluxType);
  if (ccnc == 1) return 1;  // neutral current, whatever the flavours
  if (ccnc != 0) return 0;
  if (p == 12 && t == 14) return 0.05 * s;
  if (p == 14 && t == 14) return 1 - s;
  if (p == 12 && t == 12) return 1 - 0.1 * s;
  if (p == 14 && t == 12) return 0.05 * s;
  return 0;
}

double SimpleOscProb(const simb::MCFlux& flux, const simb::MCNeutrino& nu)
{
  return OscWeight(nu.CCNC(), nu.Nu().PdgCode(), flux.fntype, nu.Nu().E(0));
}

namespace {
void Fill(PhotonValues& g, const simb::MCParticle& p)
{
  g.e = p.E(0);
  g.px = p.Px(0);
  g.py = p.Py(0);
  g.pz = p.Pz(0);
}
}  // namespace

Pi0Block NeutralPions(const sim::ParticleNavigator& nav)
{
  Pi0Block b;
  double best = -99;
  for (int i = 0; i < nav.NumberOfPrimaries(); ++i) {
    const sim::Particle* p = nav.Primary(i);
    if (!p || p->PdgCode() != 111) continue;
    b.pions.push_back(p);
    if (p->E(0) > best) {
      best = p->E(0);
      b.chosen = p;
    }
  }
  if (!b.chosen) return b;
  const simb::MCParticle& pi = *b.chosen;
  b.hasPi0 = 1;
  // Capped at the size of dausPDG; the two-photon test below uses the uncapped count, so a pion
  // with six daughters stores five codes and fails it.
  b.nDaus = std::min(pi.NumberDaughters(), 5);
  for (int d = 0; d < b.nDaus; ++d) b.dausPDG[d] = nav[pi.Daughter(d)]->PdgCode();
  b.pmPDG = pi.Mother() < 1 ? -1 : nav[pi.Mother()]->PdgCode();
  if (pi.NumberDaughters() == 2) {
    const simb::MCParticle& d0 = *nav[pi.Daughter(0)];
    const simb::MCParticle& d1 = *nav[pi.Daughter(1)];
    if (d0.PdgCode() == 22 && d1.PdgCode() == 22) {
      b.hasP2GG = 1;
      b.epi0 = pi.E(0);
      Fill(b.gam1, d0);
      Fill(b.gam2, d1);
    }
  }
  return b;
}

std::vector<BoxPion> PionsInBox(const sim::ParticleNavigator& nav)
{
  std::vector<BoxPion> out;
  for (int i = 0; i < nav.NumberOfPrimaries(); ++i) {
    const sim::Particle* p = nav.Primary(i);
    if (!p || p->PdgCode() != 111) continue;
    const double x = p->Vx(0), y = p->Vy(0), z = p->Vz(0);
    if (z < 0 || z > 1300 || x < -200 || x > 200 || y < -200 || y > 200) continue;
    // Tested before the lookups, which need daughters 0 and 1 to exist.
    if (p->NumberDaughters() != 2) continue;
    const sim::Particle* d0 = nav[p->Daughter(0)];
    const sim::Particle* d1 = nav[p->Daughter(1)];
    if (d0->PdgCode() != 22 || d1->PdgCode() != 22) continue;
    out.push_back({p, d0, d1});
  }
  return out;
}

std::vector<std::size_t> IdenticalInteractions(const std::vector<simb::MCTruth>& truths, const simb::MCNeutrino& nu)
{
  std::vector<std::size_t> out;
  const simb::MCParticle& n = nu.Nu();
  for (std::size_t k = 0; k < truths.size(); ++k) {
    const simb::MCNeutrino& o = truths[k].GetNeutrino();
    const simb::MCParticle& on = o.Nu();
    // The point counts are checked here because the momentum comparison below reads point 0 of
    // both neutrinos.
    if (on.PdgCode() != n.PdgCode() || o.CCNC() != nu.CCNC() || o.Mode() != nu.Mode() ||
        o.Lepton().PdgCode() != nu.Lepton().PdgCode() || on.NumberTrajectoryPoints() == 0 ||
        n.NumberTrajectoryPoints() == 0)
      continue;
    if (on.Px(0) == n.Px(0) && on.Py(0) == n.Py(0) && on.Pz(0) == n.Pz(0) && on.E(0) == n.E(0)) out.push_back(k);
  }
  return out;
}

}  // namespace ncs
