#include "nusimdata/SimulationBase/MCTruth.h"

#include <cstdlib>
#include <ostream>

#include "cetlib_except/exception.h"

namespace simb {

const MCParticle& MCTruth::GetParticle(int i) const
{
  if (i < 0 || i >= NParticles())
    throw cet::exception("MCTruth") << "particle " << i << " requested, the record has " << NParticles()
                                    << " particles";
  return fPartList[i];
}

void MCTruth::SetNeutrino(int CCNC, int mode, int interactionType, int target, int nucleon, int quark, double W,
                          double x, double y, double Q2)
{
  const MCParticle* nu = nullptr;
  for (const MCParticle& p : fPartList) {
    const int a = std::abs(p.PdgCode());
    if (p.StatusCode() == 0 && (a == 12 || a == 14 || a == 16)) {
      nu = &p;
      break;
    }
  }
  if (!nu) throw cet::exception("MCTruth") << "SetNeutrino: the record holds no incoming (status 0) neutrino";
  const int family = std::abs(nu->PdgCode());
  const int wanted = CCNC == kCC ? family - 1 : family;
  const MCParticle* lepton = nullptr;
  for (const MCParticle& p : fPartList) {
    if (p.StatusCode() == 1 && std::abs(p.PdgCode()) == wanted) {
      lepton = &p;
      break;
    }
  }
  if (!lepton)
    throw cet::exception("MCTruth") << "SetNeutrino: no outgoing (status 1) lepton of PDG code +-" << wanted
                                    << " for the neutrino " << nu->PdgCode();
  fMCNeutrino = MCNeutrino(*nu, *lepton, CCNC, mode, interactionType, target, nucleon, quark, W, x, y, Q2);
  fNeutrinoSet = true;
}

std::ostream& operator<<(std::ostream& o, const MCTruth& t)
{
  o << "origin=" << t.Origin() << " particles=" << t.NParticles() << "\n";
  if (t.NeutrinoSet()) o << t.GetNeutrino();
  for (const MCParticle& p : t.fPartList) o << p << "\n";
  return o;
}

}  // namespace simb
