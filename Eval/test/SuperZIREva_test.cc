// The trigger slice truth check in in-process jobs with a fed back-tracker: the 69-tick match,
// monopole flags, slice indices of repeated hits, particle start and end points, the events
// without truth or time slices, and the time base of the comparison.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Eval/test/TruthFill.h"
#include "Simulation/FLSHit.h"
#include "Simulation/FLSHitList.h"
#include "Simulation/Particle.h"
#include "TFile.h"
#include "TH1I.h"
#include "TLorentzVector.h"
#include "TTree.h"
#include "TriggerHits/DAQHit.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Testing/TestJob.h"

namespace {

using onyxddt::DAQHit;
using onyxddt::HitList;
using Grouped = onyxddt::GroupedHitList<onyxddt::TDC>;
using evatest::kTick;
using evatest::kTrigger;

DAQHit Hit(unsigned plane, unsigned cell, uint64_t relativeTick, uint16_t adc = 100)
{
  return DAQHit(2, 0, onyxddt::Plane(plane), onyxddt::Cell(cell), onyxddt::View(plane % 2 ? 1 : 2),
                onyxddt::ADC(adc), onyxddt::TDC(kTrigger + relativeTick));
}

Grouped Groups(std::vector<HitList> groups)
{
  HitList all;
  std::vector<std::size_t> bounds;
  if (!groups.empty()) bounds.push_back(0);
  for (const HitList& g : groups) {
    all.insert(all.end(), g.begin(), g.end());
    bounds.push_back(all.size());
  }
  return Grouped(all, bounds);
}

struct Dep {
  int track, pdg, plane, cell;
  double entryT, exitT;
};

struct PlannedEvent {
  std::vector<Dep> deposits;  ///< of particles 1 (a muon) and 2 (a monopole)
  std::vector<HitList> time, removeNoise, space;
};
std::vector<PlannedEvent> gEvents;

}  // namespace

namespace zirtest {

/// Puts particles 1 (muon), 2 (monopole) and 3 (photon) with the planned deposits under
/// "geantgen"; an event without deposits has no particles.
class DepositsFill : public evatest::TruthFillBase {
public:
  explicit DepositsFill(const fhicl::ParameterSet&) {}
  void produce(art::Event& e) override
  {
    const PlannedEvent& planned = gEvents.at(e.event() - 1);
    auto particles = std::make_unique<std::vector<sim::Particle>>();
    auto lists = std::make_unique<std::vector<sim::FLSHitList>>(1);
    if (!planned.deposits.empty()) {
      sim::Particle mu(1, 13, "primary");
      mu.AddTrajectoryPoint(TLorentzVector(0, 0, 0, 0), TLorentzVector(0, 0, 1, 2));
      particles->push_back(mu);
      sim::Particle mono(2, 42, "primary", -1, 1e16);
      mono.AddTrajectoryPoint(TLorentzVector(0, 0, 0, 0), TLorentzVector(1, 2, 3, std::sqrt(14 + 1e32)));
      particles->push_back(mono);
      sim::Particle quiet(3, 22, "primary");  // no deposits: no "MCTruth" entry
      quiet.AddTrajectoryPoint(TLorentzVector(0, 0, 0, 0), TLorentzVector(0, 0, 1, 1));
      particles->push_back(quiet);
    }
    for (const Dep& d : planned.deposits) {
      sim::FLSHit h;
      h.SetTrackId(d.track);
      h.SetPDG(d.pdg);
      h.SetPlane(d.plane);
      h.SetCell(d.cell);
      h.AddPos(d.plane, d.cell, 0, d.entryT, 1.0f);
      h.AddPos(d.plane, d.cell, 1, d.exitT, 0.99f);
      h.AddEdep(0.01f);
      lists->front().fHits.push_back(h);
    }
    PutTruth(e, std::move(particles), std::move(lists));
  }
};

}  // namespace zirtest

DEFINE_ART_MODULE(zirtest::DepositsFill)
DEFINE_ART_MODULE(evatest::TruthRebuild)

namespace {

struct HitRow {
  int plane, cell, ts, rn, ss, event;
  bool noise, mm;
};
struct TrueRow {
  int plane, cell;
  bool found;
};
struct TruthRow {
  int nhits;
  double x0, z0, t0, x1, z1, t1;
};
struct Output {
  std::vector<HitRow> hits;
  std::vector<TrueRow> trues;
  std::vector<TruthRow> particles;
  double rnEntries = 0, ssEntries = 0;
};

Output RunEva(const std::vector<PlannedEvent>& events, bool withTrigger = true)
{
  const std::string path = testing::TempDir() + "superzireva.root";
  std::remove(path.c_str());
  {
    art::test::TestJob job(R"(#include "Geometry/geometry.fcl"
process_name: T
services: { Geometry: @local::standard_geometry_tiny
            BackTracker: { GeantModuleLabel: geantgen PhotonModuleLabel: geantgen }
            TFileService: { fileName: ")" + path + R"(" } }
physics: { producers: { geantgen: { module_type: DepositsFill } rebuild: { module_type: TruthRebuild } }
           p: [geantgen, rebuild]
           analyzers: { eva: { module_type: SuperZIREva TimeSlice_ModuleLabel: "trig" TimeSlice_InstanceLabel: "time"
  RNSlice_ModuleLabel: "trig" RNSlice_InstanceLabel: "rn" SpaceSlice_ModuleLabel: "trig" SpaceSlice_InstanceLabel: "space"
  OnlineTracker_ModuleLabel: "tracker" OnlineTracker_InstanceLabel: "" FLSHitListLabel: "geantgen" } }
           e: [eva] })");
    gEvents = events;
    unsigned n = 0;
    for (const PlannedEvent& planned : events) {
      auto& ev = job.addEvent({1, 0, ++n});
      ev.put("trig", "time", "Trig", std::make_unique<Grouped>(Groups(planned.time)));
      // A missing grouping is planted as absent: the job must not need it when there are no time slices.
      if (!planned.time.empty()) {
        ev.put("trig", "rn", "Trig", std::make_unique<Grouped>(Groups(planned.removeNoise)));
        ev.put("trig", "space", "Trig", std::make_unique<std::vector<HitList>>(planned.space));
      }
      if (withTrigger) evatest::PutRawTrigger(ev);
    }
    job.run();
  }
  Output out;
  std::unique_ptr<TFile> f(TFile::Open(path.c_str()));
  auto* hits = dynamic_cast<TTree*>(f->Get("eva/HitList"));
  auto* trues = dynamic_cast<TTree*>(f->Get("eva/TrueHits_Tree"));
  auto* truth = dynamic_cast<TTree*>(f->Get("eva/MCTruth"));
  auto* rn = dynamic_cast<TH1I*>(f->Get("eva/n_RNSlice"));
  auto* ss = dynamic_cast<TH1I*>(f->Get("eva/n_SpaceSlice"));
  if (!hits || !trues || !truth || !rn || !ss || !f->Get("eva/Track_Tree")) {
    ADD_FAILURE() << "output objects missing";
    return out;
  }
  out.rnEntries = rn->GetEntries();
  out.ssEntries = ss->GetEntries();
  HitRow h{};
  hits->SetBranchAddress("Plane", &h.plane);
  hits->SetBranchAddress("Cell", &h.cell);
  hits->SetBranchAddress("TimesliceID", &h.ts);
  hits->SetBranchAddress("RNsliceID", &h.rn);
  hits->SetBranchAddress("SsliceID", &h.ss);
  hits->SetBranchAddress("eventID", &h.event);
  hits->SetBranchAddress("IsNoise", &h.noise);
  hits->SetBranchAddress("IsMM", &h.mm);
  for (Long64_t i = 0; i < hits->GetEntries(); ++i) {
    hits->GetEntry(i);
    out.hits.push_back(h);
  }
  TrueRow t{};
  trues->SetBranchAddress("Plane", &t.plane);
  trues->SetBranchAddress("Cell", &t.cell);
  trues->SetBranchAddress("Found", &t.found);
  for (Long64_t i = 0; i < trues->GetEntries(); ++i) {
    trues->GetEntry(i);
    out.trues.push_back(t);
  }
  TruthRow p{};
  truth->SetBranchAddress("nhits", &p.nhits);
  truth->SetBranchAddress("x0", &p.x0);
  truth->SetBranchAddress("z0", &p.z0);
  truth->SetBranchAddress("t0", &p.t0);
  truth->SetBranchAddress("x1", &p.x1);
  truth->SetBranchAddress("z1", &p.z1);
  truth->SetBranchAddress("t1", &p.t1);
  for (Long64_t i = 0; i < truth->GetEntries(); ++i) {
    truth->GetEntry(i);
    out.particles.push_back(p);
  }
  return out;
}

TEST(SuperZIREva, MatchWindowAndMonopoleFlags)
{
  // Deposits in (10, 5): muon exiting at ticks 100 and 500, monopole at 120; one muon deposit elsewhere.
  PlannedEvent ev;
  ev.deposits = {{1, 13, 10, 5, 90 * kTick, 100 * kTick}, {1, 13, 10, 5, 490 * kTick, 500 * kTick},
                 {1, 13, 11, 5, 0, 300 * kTick}, {2, 42, 10, 5, 110 * kTick, 120 * kTick}};
  struct Case {
    uint64_t tick;
    bool noise, mm;
  };
  const std::vector<Case> cases = {{190, true, false},  // 70 after the monopole, 90 after the muon
                                   {189, false, true},  // 69 after the monopole
                                   {31, false, false},  // 69 before the muon's 100, 89 before 120
                                   {569, false, false}, {570, true, false}};
  HitList slice;
  for (const Case& c : cases) slice.push_back(Hit(10, 5, c.tick));
  ev.time = {slice};
  const Output out = RunEva({ev});
  ASSERT_EQ(out.hits.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(out.hits[i].noise, cases[i].noise) << cases[i].tick;
    EXPECT_EQ(out.hits[i].mm, cases[i].mm) << cases[i].tick;
  }
  const bool found[] = {true, true, false, true};
  ASSERT_EQ(out.trues.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(out.trues[i].found, found[i]) << i;
}

TEST(SuperZIREva, MonopoleMatchStopsTheSearch)
{
  // The hit matches the muon's deposit, then the first monopole deposit: the search stops there.
  PlannedEvent ev;
  ev.deposits = {{1, 13, 10, 5, 100 * kTick, 105 * kTick}, {2, 42, 10, 5, 100 * kTick, 110 * kTick},
                 {2, 42, 10, 5, 100 * kTick, 111 * kTick}};
  ev.time = {{Hit(10, 5, 108)}};
  const Output out = RunEva({ev});
  ASSERT_EQ(out.trues.size(), 3u);
  EXPECT_TRUE(out.trues[0].found);
  EXPECT_TRUE(out.trues[1].found);
  EXPECT_FALSE(out.trues[2].found);
  EXPECT_FALSE(out.hits.at(0).noise);
  EXPECT_TRUE(out.hits.at(0).mm);
}

TEST(SuperZIREva, RepeatedHitsTakeSliceIndicesInTurn)
{
  const DAQHit a = Hit(10, 5, 100), b = Hit(20, 7, 300);
  PlannedEvent ev;
  ev.time = {{a, a}, {b}};
  ev.removeNoise = {{a}, {a, b}};
  ev.space = {{b}, {a}, {a}, {a}};  // the third copy of a has no record left
  const Output out = RunEva({ev});
  ASSERT_EQ(out.hits.size(), 3u);
  const int ts[] = {1, 1, 2}, rn[] = {1, 2, 2}, ss[] = {2, 3, 1};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(out.hits[i].ts, ts[i]) << i;
    EXPECT_EQ(out.hits[i].rn, rn[i]) << i;
    EXPECT_EQ(out.hits[i].ss, ss[i]) << i;
    EXPECT_TRUE(out.hits[i].noise);  // no truth: all noise
    EXPECT_FALSE(out.hits[i].mm);
  }
  EXPECT_TRUE(out.particles.empty());
  EXPECT_TRUE(out.trues.empty());
}

TEST(SuperZIREva, ParticleStartAndEndPoints)
{
  PlannedEvent ev;
  // The muon's second deposit starts earlier (new start); its third ends later (new end).
  ev.deposits = {{2, 42, 3, 4, 50, 60},
                 {1, 13, 10, 5, 100, 110}, {1, 13, 11, 6, 90, 200}, {1, 13, 12, 7, 120, 300}};
  ev.time = {{Hit(3, 4, 3)}};
  const Output out = RunEva({ev});
  ASSERT_EQ(out.particles.size(), 2u);  // the photon left nothing
  const TruthRow& mu = out.particles[0];
  EXPECT_EQ(mu.nhits, 3);
  EXPECT_EQ(mu.t0, 90);
  EXPECT_EQ(mu.x0, 11);
  EXPECT_EQ(mu.t1, 300);
  EXPECT_EQ(mu.x1, 12);
  EXPECT_EQ(mu.z1, 1);
  EXPECT_EQ(out.particles[1].nhits, 1);  // one deposit: its own entry and exit
  EXPECT_EQ(out.particles[1].t0, 50);
  EXPECT_EQ(out.particles[1].t1, 60);
  EXPECT_EQ(out.particles[1].x0, 3);
}

TEST(SuperZIREva, EventWithoutTimeSlicesStopsEarly)
{
  PlannedEvent empty;
  empty.deposits = {{1, 13, 10, 5, 100, 110}};
  PlannedEvent full;
  full.time = {{Hit(10, 5, 1)}};
  full.removeNoise = {{Hit(10, 5, 1)}};
  const Output out = RunEva({empty, full});
  EXPECT_EQ(out.particles.size(), 1u);  // truth is filled before the slices are read
  EXPECT_TRUE(out.trues.empty());
  EXPECT_EQ(out.hits.size(), 1u);
  EXPECT_EQ(out.rnEntries, 1);
  EXPECT_EQ(out.ssEntries, 1);
}

TEST(SuperZIREva, WithoutRawTriggerHitTimesAreTakenAsTheyAre)
{
  PlannedEvent ev;
  ev.deposits = {{1, 13, 10, 5, 90 * kTick, 100 * kTick}};
  ev.time = {{Hit(10, 5, 100)}};
  EXPECT_FALSE(RunEva({ev}).hits.at(0).noise);
  EXPECT_TRUE(RunEva({ev}, false).hits.at(0).noise);  // absolute TDCs lie far from deposit times
}

}  // namespace
