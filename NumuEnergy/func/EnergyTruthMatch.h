// The truth selection of the energy validation, shared by NumuEAna and NumuValidation so that
// both measure the same slices: best interaction (purity and efficiency >= 0.8) a muon-neutrino
// charged-current one, its true muon tracked by the chosen track (efficiency and purity > 0.8),
// the track contained.
#pragma once

#include <string>
#include <vector>

#include "MCCheater/BackTracker.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Track.h"
#include "art/Framework/Principal/Event.h"

namespace numue {

struct EnergyTruthMatch {
  bool selected = false;      ///< passes every rule
  bool quasiElastic = false;  ///< interaction type 1001
  bool inRange = false;       ///< 1 <= true energy <= 3 GeV
  double trueE = 0;           ///< true neutrino energy, GeV
};

EnergyTruthMatch MatchEnergyTruth(const cheat::BackTracker& bt, const art::Event& evt, const art::Ptr<rb::Cluster>& slice,
                                  const art::PtrVector<rb::CellHit>& allHits,
                                  const std::vector<art::Ptr<rb::Track>>& tracks, bool nearDet, double maxTrkLen,
                                  const std::string& pidLabel);

/// The containment box of the energy validation for `track` (near or far detector).
bool EnergyValidationContained(const rb::Track& track, bool nearDet);

}  // namespace numue
