// The slice monopole truth check in in-process jobs with a fed back-tracker: the running match
// count, the time base of the comparison, the monopole-less and deposit-less events, and the box.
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
#include "TLorentzVector.h"
#include "TTree.h"
#include "TriggerHits/DAQHit.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Testing/TestJob.h"

namespace {

using onyxddt::DAQHit;
using onyxddt::HitList;
using evatest::kTick;
using evatest::kTrigger;

DAQHit Hit(unsigned plane, unsigned cell, uint64_t relativeTick, uint8_t view = 1, uint16_t adc = 100)
{
  return DAQHit(2, 0, onyxddt::Plane(plane), onyxddt::Cell(cell), onyxddt::View(view), onyxddt::ADC(adc),
                onyxddt::TDC(kTrigger + relativeTick));
}

sim::FLSHit Deposit(int track, int pdg, int plane, int cell, double tns)
{
  sim::FLSHit d;
  d.SetTrackId(track);
  d.SetPDG(pdg);
  d.SetPlane(plane);
  d.SetCell(cell);
  d.AddPos(0, 0, 0, tns, 1);
  d.AddPos(0, 0, 1, tns + 10, 1);
  d.AddEdep(0.01f);
  return d;
}

struct PlannedEvent {
  bool monopole = true;
  int deposits = 10;
  std::vector<HitList> slices;
};

/// The truth of the events of the running job, by event number - 1.
std::vector<PlannedEvent> gEvents;

}  // namespace

namespace evatest {

/// Puts the event's simulated particles (a monopole of mass 1e16 GeV and momentum 1e13 GeV/c with
/// deposits in planes 10, 11, ... cell 20 at 1, 2, ... us, and a muon) under "geantgen", then
/// rebuilds the back-tracker from them.
class MonopoleTruthFill : public TruthFillBase {
public:
  explicit MonopoleTruthFill(const fhicl::ParameterSet&) {}
  void produce(art::Event& e) override
  {
    const PlannedEvent& planned = gEvents.at(e.event() - 1);
    auto particles = std::make_unique<std::vector<sim::Particle>>();
    auto lists = std::make_unique<std::vector<sim::FLSHitList>>(1);
    if (planned.monopole) {
      sim::Particle mono(1, 42, "primary", -1, 1e16);
      mono.AddTrajectoryPoint(TLorentzVector(0, 0, 0, 0), TLorentzVector(0, 0, 1e13, std::sqrt(1e26 + 1e32)));
      particles->push_back(mono);
      for (int k = 0; k < planned.deposits; ++k) lists->front().fHits.push_back(Deposit(1, 42, 10 + k, 20, 1000.0 * (k + 1)));
    }
    sim::Particle mu(2, 13, "primary");
    mu.AddTrajectoryPoint(TLorentzVector(0, 0, 0, 0), TLorentzVector(0, 0, 1, 2));
    particles->push_back(mu);
    lists->front().fHits.push_back(Deposit(2, 13, 5, 5, 10));
    PutTruth(e, std::move(particles), std::move(lists));
  }
};

}  // namespace evatest

DEFINE_ART_MODULE(evatest::MonopoleTruthFill)
DEFINE_ART_MODULE(evatest::TruthRebuild)

namespace {

struct Entry {
  bool isMon, contain, wayoff, through;
  int nHits, xMin, event;
  double beta;
};


std::vector<Entry> RunEva(const std::vector<PlannedEvent>& events, const std::string& extra = "")
{
  const std::string path = testing::TempDir() + "slicereva.root";
  std::remove(path.c_str());
  {
    art::test::TestJob job(R"(#include "Geometry/geometry.fcl"
process_name: T
services: { Geometry: @local::standard_geometry_tiny
            BackTracker: { GeantModuleLabel: geantgen PhotonModuleLabel: geantgen }
            TFileService: { fileName: ")" + path + R"(" } }
physics: { producers: { geantgen: { module_type: MonopoleTruthFill } rebuild: { module_type: TruthRebuild } }
           p: [geantgen, rebuild]
           analyzers: { eva: { module_type: SlicerEva slice_label: "trig" slice_instance: "space" ADC_thr: 150.7
  x_min: 0 x_max: 383 y_min: 0 y_max: 383 x_delt: 5 y_delt: 5 )" + extra + R"( } } e: [eva] })");
    gEvents = events;
    unsigned n = 0;
    for (const PlannedEvent& planned : events) {
      auto& ev = job.addEvent({1, 0, ++n});
      ev.put("trig", "space", "Trig", std::make_unique<std::vector<HitList>>(planned.slices));
      evatest::PutRawTrigger(ev);
    }
    job.run();
  }
  std::vector<Entry> out;
  std::unique_ptr<TFile> f(TFile::Open(path.c_str()));
  auto* tree = f ? dynamic_cast<TTree*>(f->Get("eva/slicetree")) : nullptr;
  if (!tree) {
    ADD_FAILURE() << "no slicetree";
    return out;
  }
  static Entry e;
  static bool isMon, contain, wayoff, through;
  tree->SetBranchAddress("isMon", &isMon);
  tree->SetBranchAddress("contain", &contain);
  tree->SetBranchAddress("wayoff", &wayoff);
  tree->SetBranchAddress("though", &through);
  tree->SetBranchAddress("N_hits", &e.nHits);
  tree->SetBranchAddress("X_min", &e.xMin);
  tree->SetBranchAddress("Event", &e.event);
  tree->SetBranchAddress("beta", &e.beta);
  for (Long64_t i = 0; i < tree->GetEntries(); ++i) {
    tree->GetEntry(i);
    e.isMon = isMon;
    e.contain = contain;
    e.wayoff = wayoff;
    e.through = through;
    out.push_back(e);
  }
  return out;
}

/// The hits of monopole deposits `from` to `to` (exclusive), `offset` ticks after the deposits.
HitList MonopoleHits(int from, int to, double offset = 0)
{
  HitList s;
  for (int k = from; k < to; ++k) s.push_back(Hit(10 + k, 20, uint64_t(1000.0 * (k + 1) / kTick + offset)));
  return s;
}

TEST(SlicerEva, RunningMatchCountFlagsOneSlice)
{
  // 10 deposits need more than 9 matches: the slice in which the running count reaches 10 is
  // flagged, no later one.
  const auto entries = RunEva({{true, 10, {MonopoleHits(0, 6), MonopoleHits(6, 10), MonopoleHits(0, 10)}}});
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_FALSE(entries[0].isMon);
  EXPECT_TRUE(entries[1].isMon);
  EXPECT_FALSE(entries[2].isMon);
  EXPECT_NEAR(entries[0].beta, 1e-3, 1e-6);
  EXPECT_TRUE(entries[2].contain);  // spans the monopole's time within 100 ticks
  EXPECT_FALSE(entries[0].contain);
}

TEST(SlicerEva, MatchWindowIsStrict)
{
  struct Case {
    double offset;
    bool found;
  };
  for (const Case c : {Case{499, true}, Case{500, false}, Case{-499, true}, Case{-501, false}}) {
    const auto entries = RunEva({{true, 10, {MonopoleHits(0, 10, c.offset)}}});
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].isMon, c.found) << c.offset;
  }
}

TEST(SlicerEva, EventsWithoutMonopoleOrDeposits)
{
  const HitList yOnly = {Hit(3, 100, 10, 2), Hit(4, 101, 20, 2)};
  const auto entries = RunEva({{false, 0, {yOnly, HitList{}}}, {true, 0, {yOnly}}, {true, 10, {yOnly}}});
  // Event 2's monopole has no deposits: no entry at all.
  ASSERT_EQ(entries.size(), 3u);
  for (const auto& e : entries) {
    EXPECT_FALSE(e.isMon);
    EXPECT_EQ(e.xMin, 9999);
  }
  EXPECT_EQ(entries[0].event, 1);
  EXPECT_EQ(entries[0].beta, 0);
  EXPECT_FALSE(entries[0].contain);
  EXPECT_FALSE(entries[0].wayoff);
  EXPECT_EQ(entries[1].nHits, 0);  // an empty slice is still an entry
  EXPECT_EQ(entries[2].event, 3);
  EXPECT_TRUE(entries[2].wayoff == false);
}

TEST(SlicerEva, ThroughCountsBoxEdgesAndOptionalPlaneEdges)
{
  const HitList crossing = {Hit(10, 2, 0, 1), Hit(12, 380, 10, 1)};  // both X edges
  const HitList oneEdge = {Hit(10, 2, 0, 1), Hit(12, 200, 10, 1)};
  auto entries = RunEva({{false, 0, {crossing, oneEdge}}});
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_TRUE(entries[0].through);
  EXPECT_FALSE(entries[1].through);
  entries = RunEva({{false, 0, {oneEdge}}}, "p_min: 0 p_max: 12 p_delt: 11");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(entries[0].through);  // the plane edges count once configured
}

}  // namespace
