// Truth of shower records through the back-tracking service: the primary particle (the eldest
// ancestor the particle navigator holds) with the largest share of a record's deposited energy.
// Used by the library maker, the training-sample writer and the validation analyzer.
#pragma once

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

}  // namespace qwshower
