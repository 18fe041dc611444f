// One generator record: its particles, the neutrino interaction (when there is one) and where the
// record came from.
#pragma once

#include <iosfwd>
#include <vector>

#include "nusimdata/SimulationBase/MCNeutrino.h"
#include "nusimdata/SimulationBase/MCParticle.h"

namespace simb {

enum Origin_t { kUnknown = 0, kBeamNeutrino = 1, kCosmicRay = 2, kSuperNovaNeutrino = 3, kSingleParticle = 4 };

class MCTruth {
public:
  MCTruth() = default;

  Origin_t Origin() const { return fOrigin; }
  int NParticles() const { return static_cast<int>(fPartList.size()); }
  /// Particle i; throws cet::exception "MCTruth" when i is out of range.
  const MCParticle& GetParticle(int i) const;
  const MCNeutrino& GetNeutrino() const { return fMCNeutrino; }
  bool NeutrinoSet() const { return fNeutrinoSet; }

  void Add(const MCParticle& part) { fPartList.push_back(part); }
  void SetOrigin(Origin_t origin) { fOrigin = origin; }
  /// Fills the neutrino record from the particle list: Nu is the first status-0 neutrino (|pdg| 12,
  /// 14, 16), Lepton the first status-1 particle of its family (the charged lepton for CC, the
  /// neutrino for NC; either sign). Throws cet::exception "MCTruth" when either is missing.
  void SetNeutrino(int CCNC, int mode, int interactionType, int target, int nucleon, int quark, double W,
                   double x, double y, double Q2);

  std::vector<MCParticle> fPartList;
  MCNeutrino fMCNeutrino;
  Origin_t fOrigin = kUnknown;
  bool fNeutrinoSet = false;
};

/// The origin, the neutrino record when set, then one line per particle.
std::ostream& operator<<(std::ostream& o, const MCTruth& t);

}  // namespace simb
