// The simulation truth of an event without its true primary muons: the track ids removed (each
// primary muon followed by its direct daughters) and the deposits and photon signals that stay.
#pragma once

#include <set>
#include <vector>

#include "Simulation/FLSHitList.h"
#include "Simulation/ParticleNavigator.h"
#include "Simulation/PhotonSignal.h"

namespace murem {

/// For every primary of |pdg| 13, in primary order: its track id, then the ids of the particles
/// whose mother it is (direct daughters only), in the navigator's order.
std::vector<int> MuonFamilyIds(const sim::ParticleNavigator& nav);

/// One list per input list (possibly empty), without the deposits of the listed tracks.
std::vector<sim::FLSHitList> WithoutTracks(const std::set<int>& ids, const std::vector<sim::FLSHitList>& lists);
/// The signals of the other tracks, in input order.
std::vector<sim::PhotonSignal> WithoutTracks(const std::set<int>& ids, const std::vector<sim::PhotonSignal>& signals);

}  // namespace murem
