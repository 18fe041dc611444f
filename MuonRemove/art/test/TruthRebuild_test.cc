// The truth without the muons: two primary muons and their direct daughters go, a decay
// electron's own daughters stay, deposits keep one list per input list.
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "MuonRemove/art/TruthRebuild.h"
#include "Simulation/Particle.h"

namespace {

sim::Particle P(int id, int pdg, int mother, const char* process)
{
  return sim::Particle(id, pdg, process, mother, 0.1, 1);
}

TEST(TruthRebuild, MuonsAndTheirDirectDaughters)
{
  // 1: mu-, 2: its decay electron, 3: a photon of the electron, 4: a primary pion with a
  // daughter 7, 5: a primary mu+ with a daughter 6.
  const sim::ParticleNavigator nav({P(1, 13, -1, "primary"), P(2, 11, 1, "Decay"), P(3, 22, 2, "eBrem"),
                                    P(4, 211, -1, "primary"), P(5, -13, -1, "primary"), P(6, 11, 5, "muIoni"),
                                    P(7, 2212, 4, "hadElastic")});
  const std::vector<int> ids = murem::MuonFamilyIds(nav);
  EXPECT_EQ(ids, (std::vector<int>{1, 2, 5, 6}));

  const std::set<int> idSet(ids.begin(), ids.end());
  std::vector<sim::FLSHitList> lists(3);
  for (const int id : {1, 3, 4}) {
    sim::FLSHit h;
    h.SetTrackId(id);
    lists[0].fHits.push_back(h);
  }
  sim::FLSHit muonOnly;
  muonOnly.SetTrackId(5);
  lists[1].fHits.push_back(muonOnly);
  const auto kept = murem::WithoutTracks(idSet, lists);
  ASSERT_EQ(kept.size(), 3u);  // also the list left empty and the empty input list
  ASSERT_EQ(kept[0].fHits.size(), 2u);
  EXPECT_EQ(kept[0].fHits[0].GetTrackID(), 3);
  EXPECT_EQ(kept[0].fHits[1].GetTrackID(), 4);
  EXPECT_TRUE(kept[1].fHits.empty());
  EXPECT_TRUE(kept[2].fHits.empty());

  std::vector<sim::PhotonSignal> signals;
  for (const int id : {2, 7, 6, 3}) {
    sim::PhotonSignal s(10, 5);
    s.SetTrackId(id);
    signals.push_back(s);
  }
  const auto light = murem::WithoutTracks(idSet, signals);
  ASSERT_EQ(light.size(), 2u);
  EXPECT_EQ(light[0].TrackId(), 7);
  EXPECT_EQ(light[1].TrackId(), 3);

  // Without a primary muon nothing is listed.
  EXPECT_TRUE(murem::MuonFamilyIds(sim::ParticleNavigator({P(4, 211, -1, "primary")})).empty());
}

}  // namespace
