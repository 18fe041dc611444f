// The back-tracking service inside framework jobs: each test describes a small simulated event as
// tables, the service is rebuilt after the event's products are put, and its answers are checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "MCCheater/BackTracker.h"
#include "MCCheater/test/TruthEvent.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "art/Testing/TestJob.h"
#include "cetlib_except/exception.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

DEFINE_ART_MODULE(cheattest::TruthFill)
DEFINE_ART_MODULE(cheattest::TruthReco)

namespace {

using cheattest::Deposit;
using cheattest::Hit;
using cheattest::MakeParticle;
using cheattest::Signal;
using cheattest::TruthEvent;

const std::string kFar = "Geometry/gdml/far-tiny16.gdml";
const std::string kNear = "Geometry/gdml/neardet-2013.gdml";
const std::string kRozi = "Geometry/gdml/rozi-in-far-hall.gdml";

struct Ctx {
  cheat::BackTracker& bt;
  const art::Event& event;
  std::vector<art::Ptr<rb::CellHit>> hits;
  art::PtrVector<rb::CellHit> all;
  std::vector<art::Ptr<simb::MCTruth>> truths;
  std::vector<art::Ptr<rb::Cluster>> clusters;
  std::vector<art::Ptr<rb::Track>> tracks;
  std::vector<mf::CapturedMessage> rebuildMessages;

  art::PtrVector<rb::CellHit> Hits(std::initializer_list<int> idx) const
  {
    art::PtrVector<rb::CellHit> v;
    for (int i : idx) v.push_back(hits.at(i));
    return v;
  }
  std::vector<rb::WeightedHit> Weighted(std::initializer_list<std::pair<int, double>> idx) const
  {
    std::vector<rb::WeightedHit> v;
    for (const auto& [i, w] : idx) v.emplace_back(hits.at(i), w);
    return v;
  }
  std::size_t CountMessages(const std::string& text) const
  {
    return std::count_if(rebuildMessages.begin(), rebuildMessages.end(),
                         [&](const mf::CapturedMessage& m) { return m.text.find(text) != std::string::npos; });
  }
};

template <class T>
std::vector<art::Ptr<T>> PtrsOf(const art::Event& e, const std::string& label = "fill")
{
  art::Handle<std::vector<T>> h;
  std::vector<art::Ptr<T>> out;
  if (e.getByLabel(label, "", h))
    for (std::size_t i = 0; i < h->size(); ++i) out.emplace_back(h, i);
  return out;
}

/// Runs one job over `events` (event n is events[n - 1]) and calls `check` after each rebuild.
void RunJob(const std::vector<TruthEvent>& events, const std::function<void(Ctx&)>& check,
         const std::string& gdml = kFar, const std::string& btConfig = "")
{
  cheattest::TruthFill::Events() = &events;
  art::test::TestJob job("#include \"Geometry/geometry.fcl\"\nprocess_name: T\n"
                         "services: { Geometry: @local::standard_geometry_fd\n"
                         "  BackTracker: { GeantModuleLabel: fill PhotonModuleLabel: fill " +
                         btConfig + " } }\nservices.Geometry.GDML: \"" + gdml +
                         "\"\nphysics: { producers: { fill: { module_type: TruthFill } reco: { module_type: TruthReco } } p: [fill, reco] }\n");
  for (std::size_t i = 0; i < events.size(); ++i)
    job.addEvent({1, 1, static_cast<art::EventNumber_t>(i + 1)}).setRealData(events[i].realData);
  job.onEvent([&](const art::Event& e) {
    art::ServiceHandle<cheat::BackTracker> bt;
    Ctx ctx{*bt, e, PtrsOf<rb::CellHit>(e), {}, PtrsOf<simb::MCTruth>(e), PtrsOf<rb::Cluster>(e, "reco"), PtrsOf<rb::Track>(e, "reco"), {}};
    for (const auto& h : ctx.hits) ctx.all.push_back(h);
    {
      mf::MessageCapture capture;
      bt->Rebuild(e);
      ctx.rebuildMessages = capture.messages();
    }
    check(ctx);
  });
  job.run();
}

void RunEvent(const TruthEvent& ev, const std::function<void(Ctx&)>& check, const std::string& gdml = kFar,
          const std::string& btConfig = "")
{
  RunJob({ev}, check, gdml, btConfig);
}

std::vector<int> IdsOf(const std::vector<const sim::Particle*>& ps)
{
  std::vector<int> ids;
  for (const sim::Particle* p : ps) ids.push_back(p ? p->TrackId() : 0);
  return ids;
}

std::vector<double> EntryTimes(const std::vector<sim::FLSHit>& v)
{
  std::vector<double> t;
  for (const auto& f : v) t.push_back(f.GetEntryT());
  return t;
}

std::vector<int> TrackIDs(const std::vector<sim::FLSHit>& v)
{
  std::vector<int> t;
  for (const auto& f : v) t.push_back(f.GetTrackID());
  return t;
}

/// One in-time hit in (plane, cell) at 1000 ns per entry: (track, GeV), with 10 pe per GeV.
void AddCellHit(TruthEvent& ev, int plane, int cell, std::vector<std::pair<int, float>> shares)
{
  for (const auto& [track, e] : shares) {
    ev.AddDeposit(Deposit(plane, cell, track, e));
    ev.signals.push_back(Signal(plane, cell, track, static_cast<int>(e * 10 + 0.5f), 1000));
  }
  ev.hits.push_back(Hit(plane, cell, 1000));
}

// ---------------------------------------------------------------------------------------------
// Truth maps

TEST(BackTrackerMaps, TruthListFollowsRunsOfParticlesAndIndexIsPerEvent)
{
  TruthEvent e1;
  const int a = e1.AddTruth(true), b = e1.AddTruth(false);
  // A, A, B, A over three generations: 1 -> 2 -> 4; 3 from B.
  e1.AddParticle(MakeParticle(1, 13, 0, {2}), a);
  e1.AddParticle(MakeParticle(2, 211, 1, {4}), a);
  e1.AddParticle(MakeParticle(3, 13, 0), b);
  e1.AddParticle(MakeParticle(4, 11, 2), a);
  e1.AddDeposit(Deposit(0, 0, 1, 0.1f));
  TruthEvent e2;
  e2.AddTruth(true);
  e2.AddTruth(false);
  e2.AddParticle(MakeParticle(1, 13, 0), 0);
  e2.AddParticle(MakeParticle(3, 13, 0), 1);
  e2.AddDeposit(Deposit(0, 0, 1, 0.1f));

  int seen = 0;
  RunJob({e1, e2}, [&](Ctx& c) {
    const cheat::BackTracker& bt = c.bt;
    ASSERT_TRUE(bt.HaveTruthInfo());
    if (c.event.event() == 1) {
      const auto all = bt.allMCTruth();
      ASSERT_EQ(all.size(), 3u);
      const std::vector<art::Ptr<simb::MCTruth>> expect{c.truths[0], c.truths[1], c.truths[0]};
      for (unsigned int i = 0; i < 3; ++i) {
        EXPECT_EQ(all[i].truthColIndex, i);
        EXPECT_EQ(all[i].neutrinoInt, expect[i]) << i;
      }
      const auto nus = bt.allNeutrinoInteractions();
      ASSERT_EQ(nus.size(), 2u);
      EXPECT_EQ(nus[0].truthColIndex, 0u);
      EXPECT_EQ(nus[1].truthColIndex, 2u);
      EXPECT_EQ(IdsOf(bt.MCTruthToParticles(c.truths[0])), (std::vector<int>{1, 2, 4}));
      EXPECT_EQ(IdsOf(bt.MCTruthToParticles(c.truths[1])), (std::vector<int>{3}));
      EXPECT_EQ(bt.TrackIDToMCTruth(4), c.truths[0]);
      EXPECT_EQ(bt.TrackIDToMCTruth(-3), c.truths[1]);
      EXPECT_EQ(bt.ParticleToMCTruth(bt.TrackIDToParticle(2)), c.truths[0]);
      EXPECT_EQ(bt.GetTrackIDList(), (std::set<int>{1, 2, 3, 4}));
      EXPECT_EQ(bt.TrackIDToMotherParticle(4)->TrackId(), 1);
      EXPECT_EQ(bt.TrackIDToMotherParticle(1)->TrackId(), 1);
    }
    else {
      // Particle 4 of the previous event has no entry now.
      try {
        bt.TrackIDToMCTruth(4);
        ADD_FAILURE() << "no throw";
      }
      catch (const cet::exception& e) {
        EXPECT_EQ(e.category(), "BackTracker");
        EXPECT_NE(std::string(e.what()).find("track id 4"), std::string::npos) << e.what();
      }
      EXPECT_EQ(IdsOf(bt.MCTruthToParticles(c.truths[0])), (std::vector<int>{1}));
      EXPECT_EQ(bt.allMCTruth().size(), 2u);
    }
    ++seen;
  });
  EXPECT_EQ(seen, 2);
}

TEST(BackTrackerMaps, ParticleWithoutInteractionGetsNoEntry)
{
  TruthEvent ev;
  ev.AddTruth(true);
  ev.AddParticle(MakeParticle(1, 13, 0), 0);
  ev.AddParticle(MakeParticle(5, 13, 0), -1);  // null partner
  AddCellHit(ev, 0, 0, {{1, 1.0f}});
  AddCellHit(ev, 0, 1, {{5, 1.0f}});
  AddCellHit(ev, 0, 2, {{1, 1.0f}, {5, 1.0f}});
  ev.clusters = {{0, 1, 2}};
  RunEvent(ev, [&](Ctx& c) {
    EXPECT_EQ(c.CountMessages("unable to find MCTruth from Particle list created in fill any attempt to get the "
                              "MCTruth objects from the backtracker will fail\nmessage from caught exception:\n"),
              1u);
    EXPECT_EQ(c.bt.allMCTruth().size(), 1u);
    ASSERT_NE(c.bt.TrackIDToParticle(5), nullptr);
    EXPECT_THROW(c.bt.TrackIDToMCTruth(5), cet::exception);
    EXPECT_EQ(IdsOf(c.bt.MCTruthToParticles(c.truths[0])), (std::vector<int>{1}));
    // The particle's shares count for no interaction; its hit joins the unattributed ones.
    art::PtrVector<rb::Cluster> slices;
    slices.push_back(c.clusters[0]);
    const auto table = c.bt.SlicesToMCTruthsTable(slices);
    ASSERT_EQ(table.at(0).size(), 1u);
    EXPECT_FLOAT_EQ(table[0][0].energySlice, 2);
    EXPECT_FLOAT_EQ(table[0][0].purity, 1);
    EXPECT_EQ(table[0][0].nSliceHits, 2);
    const auto clusters = c.bt.ClusterByTruth(c.hits);
    ASSERT_EQ(clusters.size(), 2u);
    EXPECT_EQ(clusters[0].NCell(), 2u);  // hits 0 and 2 (1 and 5 tie; 1 is the lower id)
    EXPECT_EQ(clusters[1].NCell(), 1u);
    EXPECT_EQ(clusters[1].Cell(0), c.hits[1]);
    EXPECT_EQ(c.bt.MCTruthToCluster(c.truths[0], c.hits).NCell(), 2u);
  });
}

TEST(BackTrackerMaps, FrameworkFailuresLeaveRebuild)
{
  struct Case {
    const char* name;
    std::function<void(TruthEvent&)> spoil;
    const char* category;
    const char* text;
  };
  const std::vector<Case> cases{
    {"a track id twice", [](TruthEvent& ev) { ev.AddParticle(MakeParticle(1, 13, 0), 0); }, "ParticleNavigator",
     "track ID=1 is already in the list"},
    {"no association", [](TruthEvent& ev) { ev.putAssns = false; }, "LogicError", "FindOneP"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TruthEvent ev;
    ev.AddTruth(true);
    ev.AddParticle(MakeParticle(1, 13, 0), 0);
    ev.AddDeposit(Deposit(0, 0, 1, 0.1f));
    k.spoil(ev);
    try {
      RunEvent(ev, [](Ctx&) {});
      ADD_FAILURE() << "no throw";
    }
    catch (const cet::exception& e) {
      EXPECT_NE(std::string(e.what()).find(k.category), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(k.text), std::string::npos) << e.what();
    }
  }
}

TEST(BackTrackerMaps, DepositOrderAndSignedIds)
{
  TruthEvent ev;
  ev.AddTruth(true);
  ev.AddParticle(MakeParticle(7, 13, 0), 0);
  // Equal energies keep collection order (entry times 1, 2); the larger deposit comes first.
  ev.AddDeposit(Deposit(1, 2, 7, 0.5f, 1));
  ev.AddDeposit(Deposit(1, 2, 8, 0.5f, 2));
  ev.AddDeposit(Deposit(1, 2, 7, 0.9f, 3));
  ev.AddDeposit(Deposit(1, 3, -7, 0.2f, 9));
  RunEvent(ev, [&](Ctx& c) {
    EXPECT_EQ(EntryTimes(c.bt.CellToFLSHit(1, 2)), (std::vector<double>{3, 1, 2}));
    EXPECT_EQ(EntryTimes(c.bt.ParticleToFLSHit(7)), (std::vector<double>{3, 1}));
    EXPECT_EQ(EntryTimes(c.bt.ParticleToFLSHit(-7)), (std::vector<double>{9}));
    EXPECT_EQ(c.bt.ParticleToFLSHit(7, 13).size(), 2u);
    EXPECT_TRUE(c.bt.ParticleToFLSHit(7, 11).empty());
    EXPECT_TRUE(c.bt.CellToFLSHit(9, 9).empty());
    EXPECT_EQ(c.bt.TrackIDToParticle(-7)->TrackId(), 7);
    mf::MessageCapture capture(mf::ELwarning);
    EXPECT_EQ(c.bt.TrackIDToParticle(-8), nullptr);
    ASSERT_EQ(capture.messages().size(), 1u);
    EXPECT_EQ(capture.messages()[0].text, "can't find particle with track id -8 in sim::ParticleNavigator returning null pointer");
  });
}

// ---------------------------------------------------------------------------------------------
// Hit queries

struct WindowCase {
  const char* name;
  std::string gdml;
  float tns;
  bool goodTiming;
  double signalTime;
  bool inTime;
};

TEST(BackTrackerHits, TimeWindows)
{
  const std::vector<WindowCase> cases{
    {"far: dt -500 in", kFar, 1000, true, 1500, true},
    {"far: dt -510 in", kFar, 1000, true, 1510, true},
    {"far: dt -511 out", kFar, 1000, true, 1511, false},
    {"far: dt 490 in", kFar, 1000, true, 510, true},
    {"far: dt 491 out", kFar, 1000, true, 509, false},
    {"far coarse: dt -511 in", kFar, 1000, false, 1511, true},
    {"far coarse: dt 651 out", kFar, 1000, false, 349, false},
    {"near: dt 190 in", kNear, 1000, true, 810, true},
    {"near: dt 191 out", kNear, 1000, true, 809, false},
    {"near: dt -210 in", kNear, 1000, true, 1210, true},
    {"near: dt -211 out", kNear, 1000, true, 1211, false},
    {"other detector: dt 650 in", kRozi, 1000, true, 350, true},
    {"other detector: dt -1350 in", kRozi, 1000, true, 2350, true},
    {"other detector: dt 651 out", kRozi, 1000, true, 349, false},
  };
  for (const WindowCase& wc : cases) {
    SCOPED_TRACE(wc.name);
    TruthEvent ev;
    ev.AddTruth(true);
    ev.AddParticle(MakeParticle(1, 13, 0), 0);
    ev.AddDeposit(Deposit(0, 0, 1, 0.1f));
    ev.signals.push_back(Signal(0, 0, 1, 5, wc.signalTime));
    ev.hits.push_back(Hit(0, 0, wc.tns, wc.goodTiming));
    RunEvent(ev, [&](Ctx& c) {
      EXPECT_EQ(c.bt.HitToPhotonSignal(c.hits[0]).size(), wc.inTime ? 1u : 0u);
      EXPECT_EQ(c.bt.IsNoise(c.hits[0]), !wc.inTime);
      EXPECT_EQ(c.bt.CellToPhotonSignal(0, 0).size(), 1u);
    }, wc.gdml);
  }
}

TEST(BackTrackerHits, PhotonTalliesPickParticles)
{
  TruthEvent ev;
  ev.AddTruth(true);
  for (int id : {3, 4, 5, 8}) ev.AddParticle(MakeParticle(id, 13, 0), 0);
  // 0: tie between 3 and 8.
  ev.AddDeposit(Deposit(0, 0, 3, 1.0f));
  ev.AddDeposit(Deposit(0, 0, 8, 0.5f));
  ev.signals.push_back(Signal(0, 0, 3, 10, 1000));
  ev.signals.push_back(Signal(0, 0, 8, 10, 1000));
  // 1: only track id -1.
  ev.AddDeposit(Deposit(0, 1, -1, 1.0f));
  ev.signals.push_back(Signal(0, 1, -1, 5, 1000));
  // 2: 5 and -5.
  ev.AddDeposit(Deposit(0, 2, 5, 1.0f));
  ev.AddDeposit(Deposit(0, 2, -5, 1.0f));
  ev.signals.push_back(Signal(0, 2, 5, 4, 1000));
  ev.signals.push_back(Signal(0, 2, -5, 3, 1000));
  // 3: only tracks without a stored ancestor.
  ev.AddDeposit(Deposit(0, 3, -999, 1.0f));
  ev.signals.push_back(Signal(0, 3, -999, 20, 1000));
  // 4: -999 brighter than particle 4.
  ev.AddDeposit(Deposit(0, 4, -999, 1.0f));
  ev.AddDeposit(Deposit(0, 4, 4, 0.1f));
  ev.signals.push_back(Signal(0, 4, -999, 20, 1000));
  ev.signals.push_back(Signal(0, 4, 4, 2, 1000));
  // 5: out of time only.
  ev.AddDeposit(Deposit(0, 5, 3, 1.0f));
  ev.signals.push_back(Signal(0, 5, 3, 20, 5000));
  for (int cell = 0; cell < 6; ++cell) ev.hits.push_back(Hit(0, cell, 1000));

  RunEvent(ev, [&](Ctx& c) {
    const cheat::BackTracker& bt = c.bt;
    EXPECT_EQ(bt.HitToParticle(c.hits[0])->TrackId(), 3);
    EXPECT_EQ(IdsOf(bt.HitsToParticle(c.Hits({0}))), (std::vector<int>{8, 3}));
    EXPECT_EQ(TrackIDs(bt.HitToFLSHit(c.hits[0])), (std::vector<int>{8, 3}));

    EXPECT_EQ(bt.HitToParticle(c.hits[1], true), nullptr);
    EXPECT_TRUE(bt.IsNoise(c.hits[1]));

    EXPECT_EQ(IdsOf(bt.HitsToParticle(c.Hits({2}))), (std::vector<int>{5, 5}));

    EXPECT_TRUE(bt.IsNoise(c.hits[3]));
    EXPECT_TRUE(bt.HitsToParticle(c.Hits({3})).empty());
    EXPECT_EQ(TrackIDs(bt.HitToFLSHit(c.hits[3])), (std::vector<int>{-999}));

    EXPECT_EQ(bt.HitToParticle(c.hits[4])->TrackId(), 4);

    EXPECT_TRUE(bt.IsNoise(c.hits[5]));
    EXPECT_TRUE(bt.HitToFLSHit(c.hits[5]).empty());
    EXPECT_TRUE(bt.HitToTrackIDE(c.hits[5]).empty());
    EXPECT_EQ(bt.HitToXYZ(c.hits[5]), TVector3(-999, -999, -999));
    {
      mf::MessageCapture capture(mf::ELwarning);
      EXPECT_EQ(bt.HitToParticle(c.hits[5], false), nullptr);
      ASSERT_EQ(capture.messages().size(), 1u);
      EXPECT_EQ(capture.messages()[0].text, "No photons in this cell are in time with the hit. Returning null pointer");
    }
    EXPECT_DOUBLE_EQ(bt.EnergyFromTrackId(c.hits[2], -5), 1.0);
    EXPECT_DOUBLE_EQ(bt.EnergyFromTrackId(c.hits[2], 5), 1.0);
  });
}

TEST(BackTrackerHits, IsHitsNoise)
{
  TruthEvent ev;
  ev.AddTruth(true);
  ev.AddParticle(MakeParticle(1, 13, 0), 0);
  for (int cell = 0; cell < 10; ++cell) AddCellHit(ev, 0, cell, {{1, 1.0f}});       // physics 0..9
  for (int cell = 0; cell < 10; ++cell) ev.hits.push_back(Hit(1, cell, 1000));      // noise 10..19
  struct Case {
    int physics, noise;
    bool expect;
  };
  const std::vector<Case> cases{{0, 0, false}, {2, 1, false}, {1, 2, true}, {4, 6, false}, {3, 4, true}, {3, 0, false}};
  RunEvent(ev, [&](Ctx& c) {
    for (const Case& k : cases) {
      std::vector<art::Ptr<rb::CellHit>> hits;
      for (int i = 0; i < k.physics; ++i) hits.push_back(c.hits[i]);
      for (int i = 0; i < k.noise; ++i) hits.push_back(c.hits[10 + i]);
      EXPECT_EQ(c.bt.IsHitsNoise(hits), k.expect) << k.physics << " physics, " << k.noise << " noise";
    }
  });
}

TEST(BackTrackerHits, SharesAndPositionsAddLikeTheCopies)
{
  TruthEvent ev;
  ev.AddTruth(true);
  for (int id : {5, 9}) ev.AddParticle(MakeParticle(id, 13, 0), 0);
  AddCellHit(ev, 1, 0, {{5, 1.0f}, {9, 2.0f}});
  AddCellHit(ev, 1, 1, {{5, 1.0f}});
  // Three deposits of two tracks at different points, one of them out of the tally's reach.
  ev.AddDeposit(Deposit(1, 2, 5, 0.013f, 0, 1.5f, -2.25f, -3.f, 2.f));
  ev.AddDeposit(Deposit(1, 2, 9, 0.021f, 0, -0.75f, 4.5f, 1.f, 3.f));
  ev.AddDeposit(Deposit(1, 2, 5, 0.007f, 0, 2.5f, 0.125f, -1.f, 0.5f));
  ev.AddDeposit(Deposit(1, 2, 11, 0.5f));
  ev.signals.push_back(Signal(1, 2, 5, 3, 1000));
  ev.signals.push_back(Signal(1, 2, 9, 7, 1000));
  ev.hits.push_back(Hit(1, 2, 1000));
  RunEvent(ev, [&](Ctx& c) {
    for (const auto& shares : {c.bt.HitsToTrackIDE(c.Hits({0, 1})),
                               c.bt.HitsToTrackIDE(std::vector<art::Ptr<rb::CellHit>>{c.hits[0], c.hits[1]})}) {
      ASSERT_EQ(shares.size(), 2u);
      std::map<int, std::pair<float, float>> byId;
      for (const auto& s : shares) byId[s.trackID] = {s.energy, s.energyFrac};
      EXPECT_FLOAT_EQ(byId[9].first, 2);
      EXPECT_FLOAT_EQ(byId[9].second, 0.5);
      EXPECT_FLOAT_EQ(byId[5].first, 2);
      EXPECT_FLOAT_EQ(byId[5].second, 0.5);
    }
    // The position and shares from the stored deposits equal those summed over HitToFLSHit's copies.
    const auto copies = c.bt.HitToFLSHit(c.hits[2]);
    EXPECT_EQ(TrackIDs(copies), (std::vector<int>{9, 5, 5}));
    double w = 0, x = 0, y = 0, z = 0;
    std::map<int, double> perTrack;
    for (const auto& f : copies) {
      const double e = f.GetEdep();
      w += e;
      x += e * (f.GetEntryX() + f.GetExitX()) / 2;
      y += e * (f.GetEntryY() + f.GetExitY()) / 2;
      z += e * (f.GetEntryZ() + f.GetExitZ()) / 2;
      perTrack[f.GetTrackID()] += e;
    }
    const TVector3 xyz = c.bt.HitToXYZ(c.hits[2]);
    EXPECT_EQ(xyz.X(), x / w);
    EXPECT_EQ(xyz.Y(), y / w);
    EXPECT_EQ(xyz.Z(), z / w);
    for (const auto& s : c.bt.HitToTrackIDE(c.hits[2])) {
      EXPECT_EQ(s.energy, static_cast<float>(perTrack[s.trackID])) << s.trackID;
      EXPECT_EQ(s.energyFrac, static_cast<float>(perTrack[s.trackID] / w)) << s.trackID;
    }
  });
}

TEST(BackTrackerHits, InTimeSignalWithoutDepositsThrows)
{
  TruthEvent ev;
  ev.AddTruth(true);
  ev.AddParticle(MakeParticle(1, 13, 0), 0);
  ev.AddDeposit(Deposit(0, 0, 1, 0.1f));
  ev.signals.push_back(Signal(2, 2, 1, 5, 1000));
  ev.hits.push_back(Hit(2, 2, 1000));
  RunEvent(ev, [&](Ctx& c) {
    const std::vector<std::function<void()>> calls{[&] { c.bt.HitToFLSHit(c.hits[0]); },
                                                   [&] { c.bt.HitToTrackIDE(c.hits[0]); },
                                                   [&] { c.bt.HitToXYZ(c.hits[0]); }};
    for (const auto& call : calls) {
      try {
        call();
        ADD_FAILURE() << "no throw";
      }
      catch (const cet::exception& e) {
        EXPECT_EQ(e.category(), "BackTracker");
        EXPECT_NE(std::string(e.what()).find("PhotonSignal with no matching FLSHit. That shouldn't be possible\n"),
                  std::string::npos);
      }
    }
  });
}

// ---------------------------------------------------------------------------------------------
// Missing products and recorded data

TEST(BackTrackerMissing, NoPhotonSignalsMakesEveryHitNoise)
{
  TruthEvent ev;
  ev.AddTruth(true);
  ev.AddParticle(MakeParticle(1, 13, 0), 0);
  AddCellHit(ev, 0, 0, {{1, 1.0f}});
  ev.putSignals = false;
  RunEvent(ev, [&](Ctx& c) {
    EXPECT_EQ(c.CountMessages("unable to find PhotonTransport created in fill any attempt to get the PhotonTransport "
                              "objects from the backtracker will fail"),
              1u);
    EXPECT_TRUE(c.bt.HaveTruthInfo());
    EXPECT_EQ(c.bt.ParticleNavigator().size(), 1u);
    EXPECT_EQ(c.bt.allMCTruth().size(), 1u);
    EXPECT_TRUE(c.bt.IsNoise(c.hits[0]));
    EXPECT_TRUE(c.bt.HitToFLSHit(c.hits[0]).empty());
    EXPECT_TRUE(c.bt.HitsToTrackIDE(c.all).empty());
  });
}

TEST(BackTrackerMissing, NoDepositListsMeansNoTruthAndNoMessage)
{
  TruthEvent ev;
  ev.AddTruth(true);
  ev.AddParticle(MakeParticle(1, 13, 0), 0);
  AddCellHit(ev, 0, 0, {{1, 1.0f}});
  ev.putLists = false;
  RunEvent(ev, [&](Ctx& c) {
    EXPECT_TRUE(c.rebuildMessages.empty());
    EXPECT_FALSE(c.bt.HaveTruthInfo());
    EXPECT_TRUE(c.bt.ParticleNavigator().empty());
    EXPECT_TRUE(c.bt.CellToPhotonSignal(0, 0).empty());
    EXPECT_TRUE(c.bt.IsNoise(c.hits[0]));
  });
}

TEST(BackTrackerMissing, RecordedDataAnswersEmpty)
{
  TruthEvent ev;
  ev.AddTruth(true);
  ev.AddParticle(MakeParticle(1, 13, 0), 0);
  AddCellHit(ev, 0, 0, {{1, 1.0f}});
  AddCellHit(ev, 1, 0, {{1, 1.0f}});
  ev.clusters = {{0, 1}};
  ev.tracks = {{0, 1}};
  ev.realData = true;
  RunEvent(ev, [&](Ctx& c) {
    cheat::BackTracker& bt = c.bt;
    EXPECT_FALSE(bt.HaveTruthInfo());
    EXPECT_TRUE(bt.allMCTruth().empty());
    EXPECT_TRUE(bt.GetTrackIDList().empty());
    EXPECT_TRUE(bt.ParticleToFLSHit(1).empty());
    EXPECT_TRUE(bt.IsHitsNoise(c.hits));
    EXPECT_TRUE(bt.HitsToParticle(c.all).empty());
    EXPECT_TRUE(bt.HitsToTrackIDE(c.all).empty());
    EXPECT_EQ(bt.HitToXYZ(c.hits[0]), TVector3(-999, -999, -999));
    {
      mf::MessageCapture capture(mf::ELwarning);
      EXPECT_EQ(bt.TrackIDToParticle(1), nullptr);
      EXPECT_EQ(bt.EnergyFromTrackId(c.hits[0], 1), 0);
      ASSERT_EQ(capture.messages().size(), 2u);
      EXPECT_EQ(capture.messages()[1].text, "No FLSHits in this cell");
    }
    std::map<int, double> purMap{{7, 3}};
    EXPECT_EQ(bt.HitCollectionPurity({1}, c.all, &purMap), 0);
    EXPECT_TRUE(purMap.empty());
    double de = -7, te = -7;
    int dh = -7, th = -7;
    EXPECT_EQ(bt.HitCollectionEfficiency({1}, c.all, c.all, geo::kXorY, nullptr, true, &de, &te, &dh, &th), 0);
    EXPECT_EQ(de, -7);
    EXPECT_EQ(th, -7);
    EXPECT_FALSE(bt.PassMuonCuts(1, c.all));
    const auto matches = bt.TracksToParticles(c.tracks, {1}, {}, c.all);
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0].trackID, -1);
    EXPECT_EQ(matches[0].pdg, 0);
    EXPECT_TRUE(bt.SliceToNeutrinoInteractions(c.clusters[0], c.all).empty());
    EXPECT_TRUE(bt.SliceToMCTruth(c.clusters[0], c.all).empty());
    art::PtrVector<rb::Cluster> slices;
    slices.push_back(c.clusters[0]);
    const auto table = bt.SlicesToMCTruthsTable(slices);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_TRUE(table[0].empty());
    const auto byTruth = bt.ClusterByTruth(c.hits);
    ASSERT_EQ(byTruth.size(), 1u);
    EXPECT_TRUE(byTruth[0].IsNoise());
    EXPECT_EQ(byTruth[0].NCell(), 2u);
    EXPECT_EQ(bt.MCTruthToCluster(c.truths[0], c.hits).NCell(), 0u);
  });
}

// ---------------------------------------------------------------------------------------------
// Efficiency and purity

// Hits: 0 noise, 1 and 2 of particle 1, 3 of particle 2, 4 shared 1:1 GeV by 1 and 2,
// 5 with 1 at 0.05 and 2 at 0.95, 6 of particle 1 on a kY plane, 7 of particle 1 (not a reference).
TruthEvent PurityEvent()
{
  TruthEvent ev;
  ev.AddTruth(true);
  ev.AddParticle(MakeParticle(1, 13, 0), 0);
  ev.AddParticle(MakeParticle(2, 211, 0), 0);
  ev.hits.push_back(Hit(0, 0, 1000));
  AddCellHit(ev, 0, 1, {{1, 1.0f}});
  AddCellHit(ev, 0, 2, {{1, 1.0f}});
  AddCellHit(ev, 0, 3, {{2, 1.0f}});
  AddCellHit(ev, 0, 4, {{1, 1.0f}, {2, 1.0f}});
  AddCellHit(ev, 0, 5, {{1, 0.05f}, {2, 0.95f}});
  AddCellHit(ev, 1, 6, {{1, 1.0f}});
  AddCellHit(ev, 2, 7, {{1, 1.0f}});
  return ev;
}

TEST(BackTrackerEffPur, Purity)
{
  RunEvent(PurityEvent(), [&](Ctx& c) {
    const cheat::BackTracker& bt = c.bt;
    // 4 hits: one noise, two of the wanted particle.
    EXPECT_DOUBLE_EQ(bt.HitCollectionPurity({1}, c.Hits({0, 1, 2, 3})), 0.5);
    // Energy mode: per-id values are still hit fractions.
    std::map<int, double> purMap;
    EXPECT_DOUBLE_EQ(bt.HitCollectionPurity({1}, c.Hits({0, 1, 2, 3}), &purMap, nullptr, true), 2.0 / 3);
    EXPECT_EQ(purMap, (std::map<int, double>{{1, 0.5}}));
    // Weight 0.5, wanted 1 GeV and other 1 GeV: max(1, 0.5 x 2) = 1 GeV total, purity 1.
    EXPECT_DOUBLE_EQ(bt.HitCollectionPurity({1}, c.Weighted({{4, 0.5}}), nullptr, nullptr, true), 1.0);
    EXPECT_DOUBLE_EQ(bt.HitCollectionPurity({1}, c.Weighted({{4, 1.0}}), nullptr, nullptr, true), 0.5);
    // Parents count for the hit tally, not for the energy.
    std::map<int, int> parents{{2, 1}};
    purMap.clear();
    EXPECT_DOUBLE_EQ(bt.HitCollectionPurity({1}, c.Hits({1, 3}), &purMap, &parents), 1.0);
    EXPECT_EQ(purMap, (std::map<int, double>{{1, 1.0}}));
    EXPECT_DOUBLE_EQ(bt.HitCollectionPurity({1}, c.Hits({1, 3}), nullptr, &parents, true), 0.5);
    // Empty collection: 0 and the map emptied.
    purMap = {{7, 3}};
    EXPECT_EQ(bt.HitCollectionPurity({1}, art::PtrVector<rb::CellHit>(), &purMap), 0);
    EXPECT_TRUE(purMap.empty());
  });
}

TEST(BackTrackerEffPur, Efficiency)
{
  RunEvent(PurityEvent(), [&](Ctx& c) {
    const cheat::BackTracker& bt = c.bt;
    const auto ref = c.Hits({0, 1, 2, 3, 4, 5, 6});
    // A minor share (0.05 < 0.1) counts in neither hit count, but in both energy sums.
    double de = -1, te = -1;
    int dh = -1, th = -1;
    EXPECT_DOUBLE_EQ(bt.HitCollectionEfficiency({1}, c.Hits({5}), ref, geo::kXorY, nullptr, false, &de, &te, &dh, &th), 0);
    EXPECT_EQ(dh, 0);
    EXPECT_EQ(th, 4);  // hits 1, 2, 4, 6
    EXPECT_NEAR(de, 0.05, 1e-7);
    EXPECT_NEAR(te, 4.05, 1e-6);
    EXPECT_NEAR(bt.HitCollectionEfficiency({1}, c.Hits({5}), ref, geo::kXorY, nullptr, true), 0.05 / 4.05, 1e-6);
    // View kX: the kY reference hit 6 is skipped.
    std::map<int, double> effMap;
    EXPECT_DOUBLE_EQ(bt.HitCollectionEfficiency({1}, c.Hits({1, 2, 4}), ref, geo::kX, &effMap), 1.0);
    EXPECT_EQ(effMap, (std::map<int, double>{{1, 1.0}}));
    EXPECT_DOUBLE_EQ(bt.HitCollectionEfficiency({1}, c.Hits({1, 2, 4}), ref, geo::kXorY, &effMap), 0.75);
    // Empty collection: 0, but the outputs receive the reference totals.
    de = te = -1;
    dh = th = -1;
    EXPECT_EQ(bt.HitCollectionEfficiency({2}, art::PtrVector<rb::CellHit>(), ref, geo::kXorY, nullptr, false, &de, &te,
                                         &dh, &th),
              0);
    EXPECT_EQ(dh, 0);
    EXPECT_EQ(th, 3);
    EXPECT_EQ(de, 0);
    EXPECT_NEAR(te, 2.95, 1e-6);
  });
}

TEST(BackTrackerEffPur, HitsOutsideTheReferenceAreLeftOutWithoutTheCheck)
{
  RunEvent(PurityEvent(), [&](Ctx& c) {
    // Hit 7 is not among the references: without the check it is skipped, so the efficiency stays 1.
    std::map<int, double> effMap;
    EXPECT_DOUBLE_EQ(c.bt.HitCollectionEfficiency({1}, c.Hits({1, 2, 7}), c.Hits({0, 1, 2, 3}), geo::kXorY, &effMap), 1.0);
    EXPECT_EQ(effMap, (std::map<int, double>{{1, 1.0}}));
  }, kFar, "DoHitsCheck: false");
}

TEST(BackTrackerEffPurDeathTest, InvariantsStopTheJob)
{
  struct Case {
    const char* name;
    std::string config;
    std::function<void(const Ctx&)> call;
    const char* message;
  };
  const std::vector<Case> cases{
    {"hit outside the reference", "",
     [](const Ctx& c) { c.bt.HitCollectionEfficiency({1}, c.Hits({1, 7}), c.Hits({0, 1, 2}), geo::kXorY); },
     "std::find\\(allhits.begin\\(\\), allhits.end\\(\\), whits\\[n\\].hit\\) != allhits.end\\(\\)"},
    {"hit twice", "",
     [](const Ctx& c) { c.bt.HitCollectionEfficiency({1}, c.Hits({1, 1}), c.Hits({0, 1, 2}), geo::kXorY); },
     "hits_copy\\[n\\] < hits_copy\\[n\\+1\\]"},
    {"collection hit of the other view", "",
     [](const Ctx& c) { c.bt.HitCollectionEfficiency({1}, c.Hits({6}), c.Hits({1, 6}), geo::kX); },
     "hit->View\\(\\) == view \\|\\| view == geo::kXorY"},
    {"weight above 1", "", [](const Ctx& c) { c.bt.HitCollectionPurity({1}, c.Weighted({{1, 1.5}})); },
     "weight <= 1"},
    {"fewer references than hits", "DoHitsCheck: false",
     [](const Ctx& c) { c.bt.HitCollectionEfficiency({1}, c.Hits({1, 2}), c.Hits({1}), geo::kXorY); },
     "allhits.size\\(\\) >= whits.size\\(\\)"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_DEATH(RunEvent(PurityEvent(), [&](Ctx& c) { k.call(c); }, kFar, k.config), k.message);
  }
}

TEST(BackTrackerEffPur, MuonCutsAndTrackMatching)
{
  TruthEvent ev;
  ev.AddTruth(true);
  ev.AddParticle(MakeParticle(4, 13, 0, {9}), 0);
  ev.AddParticle(MakeParticle(6, 211, 0), 0);
  ev.AddParticle(MakeParticle(9, 11, 4), 0);
  // Hits 0-5 of particle 4 (planes 0, 2, 4 kX; 1, 3, 5 kY); 6-7 of 6; 8-9 of 9.
  for (int p = 0; p < 6; ++p) AddCellHit(ev, p, 0, {{4, 1.0f}});
  AddCellHit(ev, 0, 1, {{6, 1.0f}});
  AddCellHit(ev, 1, 1, {{6, 1.0f}});
  AddCellHit(ev, 2, 2, {{9, 1.0f}});
  AddCellHit(ev, 3, 2, {{9, 1.0f}});
  // Both of the first two tracks see 4 best; the greedy match gives the second one 6.
  ev.tracks = {{0, 1, 2, 6}, {3, 4, 7}, {4, 5, 8, 9}};
  RunEvent(ev, [&](Ctx& c) {
    const cheat::BackTracker& bt = c.bt;
    EXPECT_FALSE(bt.PassMuonCuts(4, c.Hits({0, 2, 4, 1, 3})));
    EXPECT_TRUE(bt.PassMuonCuts(4, c.Hits({0, 2, 4, 1, 3, 5})));
    EXPECT_FALSE(bt.PassMuonCuts(-4, c.Hits({0, 2, 4, 1, 3, 5})));

    const auto m = bt.TracksToParticles(c.tracks, {4, 6}, {}, c.all);
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].trackID, 4);
    EXPECT_EQ(m[0].pdg, 13);
    EXPECT_DOUBLE_EQ(m[0].purity, 0.75);
    EXPECT_DOUBLE_EQ(m[0].efficiency, 0.5);
    EXPECT_EQ(m[1].trackID, 6);
    EXPECT_DOUBLE_EQ(m[1].purity, 1.0 / 3);
    EXPECT_DOUBLE_EQ(m[1].efficiency, 0.5);
    EXPECT_EQ(m[2].trackID, -1);
    EXPECT_EQ(m[2].purity, 0);

    // With electron daughters allowed, 9's hits count for 4.
    const std::vector<art::Ptr<rb::Track>> last{c.tracks[2]};
    EXPECT_DOUBLE_EQ(bt.TracksToParticles(last, {4}, {}, c.all)[0].purity, 0.5);
    const auto withDaughters = bt.TracksToParticles(last, {4}, {11}, c.all);
    EXPECT_EQ(withDaughters[0].trackID, 4);
    EXPECT_DOUBLE_EQ(withDaughters[0].purity, 1.0);
  });
}

// ---------------------------------------------------------------------------------------------
// Interaction matching

TEST(BackTrackerInteractions, TableSharesEachInteractionAmongSlices)
{
  TruthEvent ev;
  const int a = ev.AddTruth(true), b = ev.AddTruth(true);
  ev.AddParticle(MakeParticle(1, 13, 0), a);
  ev.AddParticle(MakeParticle(2, 13, 0), b);
  for (int cell = 0; cell < 4; ++cell) AddCellHit(ev, 0, cell, {{1, 1.0f}});  // 0-3: A
  AddCellHit(ev, 1, 0, {{2, 1.0f}});                                              // 4: B
  ev.hits.push_back(Hit(2, 0, 1000));                                             // 5, 6: noise
  ev.hits.push_back(Hit(2, 1, 1000));
  ev.clusters = {{0, 1, 2}, {3, 4}, {5, 6}};
  RunEvent(ev, [&](Ctx& c) {
    art::PtrVector<rb::Cluster> slices;
    for (const auto& s : c.clusters) slices.push_back(s);
    const auto table = c.bt.SlicesToMCTruthsTable(slices);
    ASSERT_EQ(table.size(), 3u);
    ASSERT_EQ(table[0].size(), 2u);
    struct Cell {
      int s, t;
      double eff, pur, eSlice, eTotal;
      int nSlice, nTotal;
    };
    const std::vector<Cell> expect{
      {0, 0, 0.75, 1.0, 3, 4, 3, 4}, {1, 0, 0.25, 0.5, 1, 4, 1, 4}, {1, 1, 1.0, 0.5, 1, 1, 1, 1},
      {0, 1, 0.0, 0.0, 0, 1, 0, 1},  {2, 0, 0.0, 0.0, 0, 4, 0, 4},  {2, 1, 0.0, 0.0, 0, 1, 0, 1},
    };
    for (const Cell& k : expect) {
      const cheat::NeutrinoEffPur& got = table[k.s][k.t];
      SCOPED_TRACE(testing::Message() << "slice " << k.s << " truth " << k.t);
      EXPECT_EQ(got.neutrinoInt, c.truths[k.t]);
      EXPECT_EQ(got.truthColIndex, static_cast<unsigned int>(k.t));
      EXPECT_FLOAT_EQ(got.efficiency, k.eff);
      EXPECT_FLOAT_EQ(got.purity, k.pur);
      EXPECT_FLOAT_EQ(got.energySlice, k.eSlice);
      EXPECT_FLOAT_EQ(got.energyTotal, k.eTotal);
      EXPECT_EQ(got.nSliceHits, k.nSlice);
      EXPECT_EQ(got.nTotalHits, k.nTotal);
    }
    EXPECT_TRUE(c.bt.SlicesToMCTruthsTable(art::PtrVector<rb::Cluster>()).empty());
  });
}

TEST(BackTrackerInteractions, SliceMatchingAndTruthClusters)
{
  TruthEvent ev;
  const int a = ev.AddTruth(true), b = ev.AddTruth(false);
  ev.AddTruth(true);  // C: no stored particle, never in the truth list
  // A, B, A: interaction A holds truth-list entries 0 and 2.
  ev.AddParticle(MakeParticle(1, 13, 0), a);
  ev.AddParticle(MakeParticle(2, 13, 0), b);
  ev.AddParticle(MakeParticle(3, 13, 0), a);
  AddCellHit(ev, 0, 0, {{1, 1.0f}});  // 0
  AddCellHit(ev, 0, 1, {{3, 1.0f}});  // 1
  AddCellHit(ev, 0, 2, {{2, 3.0f}});  // 2 (cosmic)
  ev.hits.push_back(Hit(0, 3, 1000));  // 3 noise
  AddCellHit(ev, 0, 4, {{1, 1.0f}});  // 4: outside the slice
  ev.clusters = {{0, 1, 2, 3}};
  RunEvent(ev, [&](Ctx& c) {
    cheat::BackTracker& bt = c.bt;
    const auto nus = bt.SliceToNeutrinoInteractions(c.clusters[0], c.all);
    ASSERT_EQ(nus.size(), 2u);
    std::set<unsigned int> indices;
    for (const auto& n : nus) {
      indices.insert(n.truthColIndex);
      EXPECT_EQ(n.neutrinoInt, c.truths[0]);
      EXPECT_NEAR(n.efficiency, 2.0 / 3, 1e-6);
      EXPECT_NEAR(n.purity, 0.4, 1e-6);
      EXPECT_NEAR(n.energySlice, 2, 1e-6);
      EXPECT_NEAR(n.energyTotal, 3, 1e-6);
      EXPECT_EQ(n.nSliceHits, 2);
      EXPECT_EQ(n.nTotalHits, 3);
    }
    EXPECT_EQ(indices, (std::set<unsigned int>{0, 2}));
    const auto all = bt.SliceToMCTruth(c.Hits({0, 1, 2, 3}), c.all, true);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].truthColIndex, 1u);  // the cosmic is purest
    // A slice without neutrino hits matches nothing.
    EXPECT_TRUE(bt.SliceToNeutrinoInteractions(c.Hits({2, 3}), c.all).empty());

    // In the table A's energy is split between its two columns by each particle's index.
    art::PtrVector<rb::Cluster> slices;
    slices.push_back(c.clusters[0]);
    const auto table = bt.SlicesToMCTruthsTable(slices);
    ASSERT_EQ(table.at(0).size(), 3u);
    EXPECT_FLOAT_EQ(table[0][0].energySlice, 1);
    EXPECT_FLOAT_EQ(table[0][1].energySlice, 3);
    EXPECT_FLOAT_EQ(table[0][2].energySlice, 1);
    EXPECT_FLOAT_EQ(table[0][2].purity, 0.2);

    const auto clusters = bt.ClusterByTruth(c.hits);
    ASSERT_EQ(clusters.size(), 4u);
    const std::vector<unsigned int> sizes{2, 1, 1, 1};  // A entry 0 (hits 0, 4), B, A entry 2, noise
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(clusters[i].NCell(), sizes[i]) << i;
    EXPECT_EQ(clusters[1].Cell(0), c.hits[2]);
    EXPECT_TRUE(clusters[3].IsNoise());
    EXPECT_FALSE(clusters[0].IsNoise());
    EXPECT_EQ(bt.MCTruthToCluster(c.truths[2], c.hits).NCell(), 0u);
    EXPECT_EQ(bt.MCTruthToCluster(c.truths[1], c.hits).NCell(), 1u);
    EXPECT_EQ(bt.MCTruthToCluster(c.truths[0], c.hits).NCell(), 2u);  // the first entry of A only
  });
}

}  // namespace
