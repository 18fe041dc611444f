// Truth of shower records through the back-tracking service: the primary particle (the eldest
// ancestor the particle navigator holds) with the largest share of a record's deposited energy.
// Used by the library maker, the training-sample writers and the validation analyzer.
#pragma once

#include <cstdlib>
#include <map>

#include "MCCheater/BackTracker.h"
#include "RecoBase/Cluster.h"
#include "Simulation/Particle.h"
#include "cetlib_except/exception.h"
#include "nusimdata/SimulationBase/MCTruth.h"

namespace qwshower {

struct ShowerMatch {
  const sim::Particle* primary = nullptr;  ///< null when the record has no simulated energy
  double purity = 0;                       ///< the primary's (and its descendants') energy share
};

inline ShowerMatch MatchShower(const cheat::BackTracker& bt, const rb::Cluster& shower)
{
  std::map<int, double> byPrimary;
  double total = 0;
  for (const cheat::TrackIDE& ide : bt.HitsToTrackIDE(shower.AllCells())) {
    byPrimary[bt.ParticleNavigator().EveId(ide.trackID < 0 ? -ide.trackID : ide.trackID)] += ide.energy;
    total += ide.energy;
  }
  ShowerMatch m;
  int best = 0;
  for (const auto& [id, e] : byPrimary)
    if (e > m.purity) {
      m.purity = e;
      best = id;
    }
  if (total <= 0 || best == 0) return {};
  m.purity /= total;
  m.primary = bt.TrackIDToParticle(best);
  return m;
}

/// The generator record of a particle; null when the back-tracker indexes none for it (the
/// service throws then), so that such particles are skipped rather than end the job.
inline const simb::MCTruth* TruthOf(const cheat::BackTracker& bt, const sim::Particle& p)
{
  try {
    const auto& truth = bt.ParticleToMCTruth(&p);
    return truth.isNull() ? nullptr : truth.get();
  } catch (const cet::exception&) {
    return nullptr;
  }
}

/// The interaction mode (simb::kQE, kRes, kDIS, kCoh, ...) of a particle's neutrino, -1 without one.
inline int InteractionMode(const cheat::BackTracker& bt, const sim::Particle& p)
{
  const simb::MCTruth* truth = TruthOf(bt, p);
  return truth && truth->NeutrinoSet() ? truth->GetNeutrino().Mode() : -1;
}

/// The training class of a slice's interaction, found through the slice's leading primary: 0 for
/// neutral current and muon-neutrino charged current, 1 for electron-neutrino charged current, -1
/// for anything else (no simulated energy, no generator or neutrino record, another flavour).
/// `truth` is set to the interaction's record whenever one is found.
inline int SliceTrainingClass(const cheat::BackTracker& bt, const rb::Cluster& slice, const simb::MCTruth*& truth)
{
  truth = nullptr;
  const ShowerMatch m = MatchShower(bt, slice);
  if (!m.primary) return -1;
  truth = TruthOf(bt, *m.primary);
  if (!truth || !truth->NeutrinoSet()) return -1;
  const simb::MCNeutrino& nu = truth->GetNeutrino();
  if (nu.CCNC() == simb::kNC) return 0;
  const int flavour = std::abs(nu.Nu().PdgCode());
  return flavour == 14 ? 0 : flavour == 12 ? 1 : -1;
}

/// Whether a shower's leading primary is an electron of interaction `truth` holding at least
/// `minPurity` of the shower's simulated energy.
inline bool IsPrimaryElectron(const cheat::BackTracker& bt, const rb::Cluster& shower, const simb::MCTruth* truth,
                              double minPurity)
{
  const ShowerMatch m = MatchShower(bt, shower);
  return m.primary && std::abs(m.primary->PdgCode()) == 11 && m.purity >= minPurity && TruthOf(bt, *m.primary) == truth;
}

}  // namespace qwshower
