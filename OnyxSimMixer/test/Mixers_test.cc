// The collection mixers: the transport merge on planted samples (renumbering, deposit shifts,
// pairing, guards) and both modules in two-process jobs (products of an earlier process "Gen"
// and the generator mixer's process "Mix" read by label and process name).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "OnyxSimMixer/func/MergeTransport.h"
#include "Simulation/FLSHitList.h"
#include "Simulation/Particle.h"
#include "TLorentzVector.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Testing/TestJob.h"
#include "canvas/Persistency/Common/Assns.h"
#include "canvas/Persistency/Common/FindOneP.h"
#include "nusimdata/SimulationBase/GTruth.h"
#include "nusimdata/SimulationBase/MCFlux.h"
#include "nusimdata/SimulationBase/MCTruth.h"

namespace {

// An interaction with one particle starting at (x, 0, 0).
simb::MCTruth Interaction(double x) {
  simb::MCTruth t;
  simb::MCParticle p(0, 13, "primary", -1, 0.105, 1);
  p.AddTrajectoryPoint(TLorentzVector(x, 0, 0, 0), TLorentzVector(0, 0, 1, 1.01));
  t.Add(p);
  return t;
}

// Particles 1..n of one interaction starting at (x, 0, 0): 1 the primary, the others its daughters.
std::vector<sim::Particle> Tracks(int n, double x) {
  std::vector<sim::Particle> v;
  for (int id = 1; id <= n; ++id) {
    sim::Particle p(id, id == 1 ? 13 : 11, id == 1 ? "Primary" : "muIoni", id == 1 ? 0 : 1, 0.1, -1);
    p.AddTrajectoryPoint(TLorentzVector(id == 1 ? x : x + 5, 0, 0, 0), TLorentzVector(0, 0, 1, 1));
    if (id == 1)
      for (int d = 2; d <= n; ++d) p.AddDaughter(d);
    v.push_back(p);
  }
  return v;
}

sim::FLSHitList Deposits(std::vector<int> ids) {
  sim::FLSHitList l;
  for (int id : ids) {
    sim::FLSHit h;
    h.SetTrackId(id);
    l.fHits.push_back(h);
  }
  return l;
}

struct Samples {
  std::vector<simb::MCTruth> merged, secondary;
  std::vector<sim::Particle> pp, sp;
  std::vector<sim::FLSHitList> pf, sf;
};

// Primary ids 1..57 in one cosmic interaction at x = 0; secondary interactions numbered 1..10 and
// 1..4 at x = 100 and 200.
Samples Planted() {
  Samples s;
  s.merged = {Interaction(0), Interaction(100), Interaction(200)};
  s.secondary = {Interaction(100), Interaction(200)};
  s.pp = Tracks(57, 0);
  s.pf = {Deposits({1, 57, -999})};
  for (auto& p : Tracks(10, 100)) s.sp.push_back(p);
  for (auto& p : Tracks(4, 200)) s.sp.push_back(p);
  s.sf = {Deposits({1, 10, -999}), Deposits({4})};
  return s;
}

mix::TransportOutput Merge(const Samples& s, std::ostream& log, size_t primaryTruths = 1) {
  mix::TransportInput in;
  in.merged = &s.merged;
  in.primaryTruths = primaryTruths;
  in.primaryLists = &s.pf;
  in.primaryParticles = &s.pp;
  in.primaryIsCosmic = true;
  in.secondaryTruths = s.secondary.size();
  in.secondaryLists = &s.sf;
  in.secondaryParticles = &s.sp;
  return mix::MergeTransport(in, log);
}

TEST(MergeTransport, SecondaryIdsFollowThePrimaryOnesInteractionByInteraction) {
  const Samples s = Planted();
  std::ostringstream log;
  const auto out = Merge(s, log);
  ASSERT_EQ(out.particles.size(), 71u);
  for (int i = 0; i < 57; ++i) EXPECT_EQ(out.particles[i].TrackId(), i + 1);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(out.particles[57 + i].TrackId(), 58 + i);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(out.particles[67 + i].TrackId(), 68 + i);
  EXPECT_EQ(out.particles[58].Mother(), 58);
  EXPECT_EQ(out.particles[57].Mother(), 0);
  EXPECT_EQ(out.particles[67].Daughter(0), 69);
  EXPECT_EQ(out.truthIndex[0], 0);
  EXPECT_EQ(out.truthIndex[57], 1);
  EXPECT_EQ(out.truthIndex[70], 2);
  ASSERT_EQ(out.lists.size(), 3u);
  // Shifted by 57 and 67; -999 stays.
  EXPECT_EQ(out.lists[1].fHits[0].GetTrackID(), 58);
  EXPECT_EQ(out.lists[1].fHits[1].GetTrackID(), 67);
  EXPECT_EQ(out.lists[1].fHits[2].GetTrackID(), -999);
  EXPECT_EQ(out.lists[2].fHits[0].GetTrackID(), 71);
  EXPECT_EQ(log.str().find("!!!"), std::string::npos) << log.str();
}

TEST(MergeTransport, InconsistentInputsAreReportedAndGuarded) {
  struct Case {
    const char* what;
    void (*spoil)(Samples&);
    const char* line;
  } cases[] = {
      {"secondary deposit lists shorter than its truth list", [](Samples& s) { s.sf.pop_back(); s.sp.resize(10); },
       " FLSHit List length - MCList length mismatch ! "},
      {"cosmic primary sample starting with a non-primary",
       [](Samples& s) { s.pp.insert(s.pp.begin(), sim::Particle(99, 11, "muIoni", 5)); }, "before any primary"},
      {"a deposit naming no particle of its interaction", [](Samples& s) { s.sf[1].fHits[0].SetTrackId(9); },
       " !!!  FLSHit problem 1 0 9 67"},
      {"more secondary interactions than the merged list holds", [](Samples& s) { s.merged.pop_back(); },
       " !!! caught MCListIndex MCTruth size mismatch !!! "},
  };
  for (const Case& c : cases) {
    Samples s = Planted();
    c.spoil(s);
    std::ostringstream log;
    const auto out = Merge(s, log);
    EXPECT_NE(log.str().find(c.line), std::string::npos) << c.what << "\n" << log.str();
    EXPECT_EQ(out.truthIndex.size(), out.particles.size());
    for (long k : out.truthIndex) EXPECT_LT(k, static_cast<long>(s.merged.size())) << c.what;
  }
  // An empty merged list: nothing associated, nothing out of range.
  Samples s = Planted();
  s.merged.clear();
  std::ostringstream log;
  for (long k : Merge(s, log).truthIndex) EXPECT_EQ(k, -1);
}

TEST(MergeTransport, DroppedSecondaryListPairsByTrackIds) {
  // Secondary interactions numbered 1..4 and 1..10; slimming dropped the first one's list, so the
  // one list (holding id 7) belongs to the second interaction: offset 57 + 4.
  Samples s = Planted();
  s.sp.clear();
  for (auto& p : Tracks(4, 100)) s.sp.push_back(p);
  for (auto& p : Tracks(10, 200)) s.sp.push_back(p);
  s.sf = {Deposits({7, -999})};
  std::ostringstream log;
  const auto out = Merge(s, log);
  ASSERT_EQ(out.lists.size(), 2u);
  EXPECT_EQ(out.lists[1].fHits[0].GetTrackID(), 68);
  EXPECT_EQ(out.lists[1].fHits[1].GetTrackID(), -999);
  EXPECT_EQ(log.str().find("FLSHit problem"), std::string::npos) << log.str();
}

TEST(MergeGenCollections, CosmicPrimaryAndShortFluxListInATwoProcessJob) {
  art::test::TestJob job("process_name: Mix\nphysics: { producers: { generator: { module_type: MergeGenCollections "
                         "FirstGenCollection: generator FirstG4Collection: geantgen SecondCollection: secondary "
                         "IsFirstCollectionCosmic: 1 IsSecondCollectionCosmic: 0 } } p: [ generator ] }\n");
  auto& ev = job.addEvent({1, 1, 1});
  ev.put("generator", "", "Gen",
         std::make_unique<std::vector<simb::MCTruth>>(std::vector<simb::MCTruth>{Interaction(0), Interaction(1)}));
  ev.put("secondary", "", "Gen",
         std::make_unique<std::vector<simb::MCTruth>>(
             std::vector<simb::MCTruth>{Interaction(100), Interaction(200), Interaction(300)}));
  ev.put("secondary", "", "Gen", std::make_unique<std::vector<simb::MCFlux>>(2));
  ev.put("secondary", "", "Gen", std::make_unique<std::vector<simb::GTruth>>(3));
  int seen = 0;
  job.onEvent([&](art::Event const& e) {
    auto t = e.getValidHandle<std::vector<simb::MCTruth>>(art::InputTag("generator", "", "Mix"));
    auto f = e.getValidHandle<std::vector<simb::MCFlux>>(art::InputTag("generator", "", "Mix"));
    auto g = e.getValidHandle<std::vector<simb::GTruth>>(art::InputTag("generator", "", "Mix"));
    ASSERT_EQ(t->size(), 5u);
    EXPECT_EQ(f->size(), 2u);
    EXPECT_EQ(g->size(), 2u);
    art::FindOneP<simb::MCFlux> ff(t, e, art::InputTag("generator", "", "Mix"));
    const bool expected[] = {false, false, true, true, false};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(ff.at(i).isNonnull(), expected[i]) << i;
    ++seen;
  });
  job.run();
  EXPECT_EQ(seen, 1);
}

TEST(MergeG4Collections, TwoProcessJobRenumbersAndAssociatesIntoTheMergedList) {
  const Samples s = Planted();
  art::test::TestJob job("process_name: Mix2\nphysics: { producers: { geantgen: { module_type: MergeG4Collections "
                         "FirstGenCollection: generator FirstGenProcessLabel: Gen FirstG4Collection: geantgen "
                         "SecondCollection: secondary ThirdCollection: Mix IsFirstCollectionCosmic: 1 } } "
                         "p: [ geantgen ] }\n");
  auto& ev = job.addEvent({1, 1, 1});
  ev.put("generator", "", "Gen", std::make_unique<std::vector<simb::MCTruth>>(1, Interaction(0)));
  ev.put("generator", "", "Mix", std::make_unique<std::vector<simb::MCTruth>>(s.merged));
  ev.put("geantgen", "", "Gen", std::make_unique<std::vector<sim::Particle>>(s.pp));
  ev.put("geantgen", "", "Gen", std::make_unique<std::vector<sim::FLSHitList>>(s.pf));
  ev.put("secondary", "", "Gen", std::make_unique<std::vector<simb::MCTruth>>(s.secondary));
  ev.put("secondary", "", "Gen", std::make_unique<std::vector<sim::Particle>>(s.sp));
  ev.put("secondary", "", "Gen", std::make_unique<std::vector<sim::FLSHitList>>(s.sf));
  int seen = 0;
  job.onEvent([&](art::Event const& e) {
    const art::InputTag tag("geantgen", "", "Mix2");
    auto parts = e.getValidHandle<std::vector<sim::Particle>>(tag);
    ASSERT_EQ(parts->size(), 71u);
    EXPECT_EQ((*parts)[70].TrackId(), 71);
    art::FindOneP<simb::MCTruth> fo(parts, e, tag);
    auto merged = e.getValidHandle<std::vector<simb::MCTruth>>(art::InputTag("generator", "", "Mix"));
    EXPECT_EQ(fo.at(0).id(), merged.id());
    EXPECT_EQ(fo.at(0).key(), 0u);
    EXPECT_EQ(fo.at(60).key(), 1u);
    EXPECT_EQ(fo.at(70).key(), 2u);
    EXPECT_EQ(e.getValidHandle<std::vector<sim::FLSHitList>>(tag)->size(), 3u);
    ++seen;
  });
  testing::internal::CaptureStdout();
  job.run();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(" MCList sizes 3 1"), std::string::npos) << out;
  EXPECT_EQ(seen, 1);
}

}  // namespace
