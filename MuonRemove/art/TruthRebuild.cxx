/*
 * Collects the track ids of the primary muons and their direct daughters from the particle
 * navigator, and filters deposit lists and photon signals by membership in such a set of ids.
 */
#include "MuonRemove/art/TruthRebuild.h"

#include <cstdlib>

#include "Simulation/Particle.h"

namespace murem {

std::vector<int> MuonFamilyIds(const sim::ParticleNavigator& nav)
{
  std::vector<int> ids;
  for (int i = 0; i < nav.NumberOfPrimaries(); ++i) {
    const sim::Particle* prim = nav.Primary(i);
    // The absolute value takes both charges, 13 and -13; a null primary is skipped before its code
    // is read.
    if (!prim || std::abs(prim->PdgCode()) != 13) continue;
    ids.push_back(prim->TrackId());
    for (const auto& [id, p] : nav)
      if (p && p->Mother() == prim->TrackId()) ids.push_back(id);
  }
  return ids;
}

std::vector<sim::FLSHitList> WithoutTracks(const std::set<int>& ids, const std::vector<sim::FLSHitList>& lists)
{
  std::vector<sim::FLSHitList> out;
  out.reserve(lists.size());
  for (const sim::FLSHitList& list : lists) {
    sim::FLSHitList kept;
    for (const sim::FLSHit& h : list.fHits)
      if (!ids.count(h.GetTrackID())) kept.fHits.push_back(h);
    // Pushed even when no deposit is left, so output list i still corresponds to input list i.
    out.push_back(std::move(kept));
  }
  return out;
}

std::vector<sim::PhotonSignal> WithoutTracks(const std::set<int>& ids, const std::vector<sim::PhotonSignal>& signals)
{
  std::vector<sim::PhotonSignal> out;
  for (const sim::PhotonSignal& s : signals)
    if (!ids.count(s.TrackId())) out.push_back(s);
  return out;
}

}  // namespace murem
