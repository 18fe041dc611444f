// The skim in far-detector jobs on a planted steep entering muon: a track whose energy runs five
// planes above twice the MIP energy and returns to it. The shower found, the digits of the muon
// removed or scaled, the shower cluster put; the slices that are not examined (time window, two
// tracks, a one-view track), the energy cut and an unmatched digit; the truth search's decay
// electron replacing the shower planes, or not when it has a single deposit.
#include <cmath>
#include <cstdio>
#include <deque>
#include <fstream>
#include <iostream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DAQChannelMap/DAQChannelMap.h"
#include "NumuEnergy/test/NumuTestJob.h"
#include "RawData/RawDigit.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Track.h"
#include "Simulation/FLSHitList.h"
#include "Simulation/Particle.h"
#include "TFile.h"
#include "TTree.h"
#include "Utilities/AssociationUtil.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "canvas/Persistency/Common/Assns.h"
#include "nusimdata/SimulationBase/MCTruth.h"

namespace zevtest {
extern std::vector<unsigned> gPassed;
}

namespace bremtest {

/// The planted event: slices, tracks with their slice, and the digits of all hits.
struct Planted {
  std::vector<rb::Cluster> slices;
  std::vector<std::pair<rb::Track, int>> tracks;
  std::vector<rawdata::RawDigit> digits;
};
std::function<Planted()> gBuild;
Planted gBuilt;

class PlantBrem : public art::EDProducer {
 public:
  explicit PlantBrem(const fhicl::ParameterSet& p) : art::EDProducer(p), fTracks(p.get<bool>("Tracks")) {
    if (fTracks) {
      produces<std::vector<rb::Track>>();
      produces<art::Assns<rb::Track, rb::Cluster>>();
    } else {
      produces<std::vector<rb::Cluster>>();
      produces<std::vector<rawdata::RawDigit>>();
    }
  }
  void produce(art::Event& evt) override {
    if (!fTracks) {
      gBuilt = gBuild();
      evt.put(std::make_unique<std::vector<rb::Cluster>>(gBuilt.slices));
      evt.put(std::make_unique<std::vector<rawdata::RawDigit>>(gBuilt.digits));
      return;
    }
    auto slices = evt.getValidHandle<std::vector<rb::Cluster>>("slicer");
    auto tracks = std::make_unique<std::vector<rb::Track>>();
    auto assns = std::make_unique<art::Assns<rb::Track, rb::Cluster>>();
    for (const auto& [t, s] : gBuilt.tracks) {
      tracks->push_back(t);
      util::CreateAssn(*this, evt, *tracks, art::Ptr<rb::Cluster>(slices, static_cast<std::size_t>(s)), *assns);
    }
    evt.put(std::move(tracks));
    evt.put(std::move(assns));
  }

 private:
  bool fTracks;
};

}  // namespace bremtest

DEFINE_ART_MODULE(bremtest::PlantBrem)

namespace {

using namespace bremtest;
using numutest::Geom;

/// Hits at fixed addresses, each made from its own digit (channel of its plane and cell, ADC 1000,
/// its own time stamp).
class DigitHits {
 public:
  art::Ptr<rb::CellHit> Add(unsigned plane, unsigned cell, float pe, float tns, Planted& p) {
    const auto channel = daqchannelmap::DAQChannelMap::encodeLChan(2, plane, cell);
    rawdata::RawDigit d(channel, 0, {1000, 0, 0, 0}, static_cast<int32_t>(fNext++));
    p.digits.push_back(d);
    rb::CellHit h(d, 0);
    h.SetPlane(static_cast<unsigned short>(plane));
    h.SetCell(static_cast<unsigned short>(cell));
    h.SetView(Geom().Plane(plane)->View());
    h.SetPE(pe);
    h.SetTNS(tns, true);
    fHits.push_back(h);
    return art::Ptr<rb::CellHit>(art::ProductID(3), &fHits.back(), fHits.size() - 1);
  }

 private:
  std::deque<rb::CellHit> fHits;
  int fNext = 1;
};

DigitHits& Hits() {
  static DigitHits hits;
  return hits;
}

constexpr double kGeVPerPE = 0.001;

struct PlannedMuon {
  double tns = 100000;               ///< hit time (ns): the slice's mean time
  double showerMips = 3;             ///< energy of the closest hit of the five shower planes, in MIPs
  bool twoView = true;
  bool secondTrack = false;
  bool farHitInFirstShowerPlane = true;  ///< an extra far hit of 3 MIPs in the first shower plane
};

/// A muon entering at the top, going down and downstream (direction z about 0.36), with one hit
/// per plane at 1 MIP, the planes 20 to 24 of its range at `showerMips` (the first of them at 0.5
/// MIP in the closest cell plus a far cell), and, 5 planes later, back at 1 MIP.
Planted Muon(const PlannedMuon& plan) {
  Planted p;
  const double h = Geom().DetHalfHeight() - 10;
  const TVector3 a(0, h, 1000), b(0, -h, 1000 + 0.39 * 2 * h);
  const TVector3 dir = (b - a).Unit();
  art::PtrVector<rb::CellHit> hits;
  std::vector<TVector3> points;  // one trajectory point per plane crossed
  int k = 0;
  for (unsigned pl = 0; pl < Geom().NPlanes(); ++pl) {
    const double z = numutest::Center(pl, 0).Z();
    if (z < a.Z() || z > b.Z()) continue;
    const TVector3 at = a + (b - a) * ((z - a.Z()) / (b.Z() - a.Z()));
    points.push_back(at);
    const double mip = 2 * 0.00157 * Geom().Plane(pl)->Cell(0)->HalfD() / std::fabs(dir.Z());
    const unsigned cell = numutest::CellAt(pl, at);
    const auto pe = [&](double mips) { return static_cast<float>(mips * mip / kGeVPerPE); };
    double mips = k >= 20 && k < 25 ? plan.showerMips : 1;
    if (plan.farHitInFirstShowerPlane && (k == 20 || k == 21)) {
      // Plane 20: closest cell at half a MIP (its digit goes), plane 21: at two MIPs (half kept);
      // a far cell carries the rest of the shower in both.
      mips = k == 20 ? 0.5 : 2;
      hits.push_back(Hits().Add(pl, cell + 40, pe(k == 20 ? 3 : 1.5), plan.tns, p));
    }
    hits.push_back(Hits().Add(pl, cell, pe(mips), plan.tns, p));
    ++k;
  }
  art::PtrVector<rb::CellHit> xHits;
  for (const auto& h : hits)
    if (h->View() == geo::kX) xHits.push_back(h);
  rb::Track t = plan.twoView ? rb::Track(hits, a, dir) : rb::Track(xHits, geo::kX, a.X(), a.Z(), dir.X(), dir.Z());
  if (plan.twoView)
    for (const TVector3& at : points) t.AppendTrajectoryPoint(at);
  t.AppendTrajectoryPoint(b);
  rb::Cluster slice(hits);
  p.slices = {rb::Cluster(), slice};
  p.slices[0].SetNoise(true);
  p.tracks = {{t, 1}};
  if (plan.secondTrack) p.tracks.push_back({t, 1});
  // A digit that no hit of any slice has: left unchanged.
  p.digits.emplace_back(daqchannelmap::DAQChannelMap::encodeLChan(2, 5, 5), 0, std::vector<int16_t>{77, 0, 0, 0}, 1);
  return p;
}

struct Outcome {
  bool kept = false;
  std::string out;
  std::vector<rawdata::RawDigit> digits;  ///< the reduced digits, when put
  std::size_t showers = 0, showerHits = 0;
};

/// The simulated truth of the event ("geantgen"): a muon and its decay electron, with the
/// electron's deposits in the given planes, largest energy first.
struct PlannedTruth {
  std::vector<int> electronPlanes;
};

Outcome RunSkim(const std::function<Planted()>& build, double energyCut = 0.05,
                const std::string& histFile = "brem_skim_test.root", const PlannedTruth* truth = nullptr) {
  Outcome o;
  {  // the histogram file is complete once the job is gone
  art::test::TestJob job(numutest::Services(numutest::kFar) + R"(
services.Calibrator.GeVPerPECorr: 0.001
services.BackTracker: {}
services.TFileService: { fileName: ")" + histFile + R"(" }
physics: {
  producers: { slicer: { module_type: PlantBrem Tracks: false } tracks: { module_type: PlantBrem Tracks: true } }
  filters: { brem: { module_type: BremShowerFilter ParticleListLabel: "geantgen" FLSHitListLabel: "geantgen"
                     ClusterLabel: "slicer" TrackLabel: "tracks" CellHitLabel: "calhit" RawDataLabel: "slicer"
                     ShowerByTruth: )" + (truth ? "true" : "false") + R"( AngleCut: 0.3 PlaneCut: 30
                     EnergyCut: )" + std::to_string(energyCut) + R"(
                     FiducialX: 50 FiducialY: 50 FiducialZ: 50 PlaneMin: 100 PlaneMax: 800 } }
  p: [ slicer, tracks, brem ]
  trigger_paths: [p]
  analyzers: { rec: { module_type: RecordPassed SelectEvents: [p] } }
  e: [rec]
})");
  auto& entry = job.addEvent({1, 1, 1});
  if (truth) {
    // The electron starts at the track's hit time (100 us) inside the fiducial volume.
    auto particles = std::make_unique<std::vector<sim::Particle>>();
    particles->emplace_back(1, 13, "primary", 0);
    particles->back().AddTrajectoryPoint(TLorentzVector(0, 0, 1000, 99000), TLorentzVector(0, -1, 0.4, 1.1));
    particles->emplace_back(2, 11, "Decay", 1);
    particles->back().AddTrajectoryPoint(TLorentzVector(0, 0, 1200, 100000), TLorentzVector(0, 0, 0.1, 0.1));
    auto lists = std::make_unique<std::vector<sim::FLSHitList>>(1);
    float edep = 0.03f;
    for (int plane : truth->electronPlanes) {
      sim::FLSHit d;
      d.SetPlane(plane);
      d.SetCell(10);
      d.SetTrackId(2);
      d.SetPDG(11);
      d.AddEdep(edep);
      edep /= 2;
      lists->front().fHits.push_back(d);
    }
    entry.put("geantgen", "", "G4", std::move(particles));
    entry.put("geantgen", "", "G4", std::move(lists));
    entry.put("geantgen", "", "G4", std::make_unique<art::Assns<simb::MCTruth, sim::Particle>>());
  }
  gBuild = build;
  job.onEvent([&](const art::Event& e) {
    art::Handle<std::vector<rawdata::RawDigit>> d;
    if (e.getByLabel("brem", "", d) && d.isValid()) o.digits = *d;
    art::Handle<std::vector<rb::Cluster>> s;
    if (e.getByLabel("brem", "", s) && s.isValid()) {
      o.showers = s->size();
      for (const auto& c : *s) o.showerHits += c.NCell();
    }
  });
  zevtest::gPassed.clear();
  testing::internal::CaptureStdout();
  try {
    job.run();
  } catch (...) {
    std::cout << testing::internal::GetCapturedStdout();
    throw;
  }
  o.out = testing::internal::GetCapturedStdout();
  o.kept = !zevtest::gPassed.empty();
  }
  return o;
}

/// Writes what our reader finds in the "brem" tree of `file` as the expectation of JSROOT's
/// independent reading (standin/root/io/test/jsroot/verify.mjs): the split TVector3 "vtx", the
/// "[2]" arrays and the histograms.
void WriteJsrootExpectation(const std::string& file, const std::string& json) {
  std::unique_ptr<TFile> f(TFile::Open(file.c_str()));
  TTree* t = f ? dynamic_cast<TTree*>(f->Get("brem/brem")) : nullptr;
  ASSERT_NE(t, nullptr);
  int startPlane = 0, endPlane = 0, trackId = 0;
  double cosz = 0, eshower = 0, planeDedx[2] = {};
  TVector3* vtx = nullptr;
  t->SetBranchAddress("startPlane", &startPlane);
  t->SetBranchAddress("endPlane", &endPlane);
  t->SetBranchAddress("trackId", &trackId);
  t->SetBranchAddress("cosz", &cosz);
  t->SetBranchAddress("eshower", &eshower);
  t->SetBranchAddress("planeDedx", planeDedx);
  t->SetBranchAddress("vtx", &vtx);
  ASSERT_EQ(t->GetEntries(), 1);
  t->GetEntry(0);
  ASSERT_NE(vtx, nullptr);
  char buf[2048];
  std::snprintf(buf, sizeof buf, R"({
  "objects": [
    {"path": "brem/hCosZCut0", "class": "TH1D", "fields": {"fXaxis.fNbins": 200, "fEntries": 1}},
    {"path": "brem/hEShower", "class": "TH1D", "fields": {"fXaxis.fNbins": 1000, "fEntries": 1}},
    {"path": "brem/hHitMap", "class": "TH2D", "fields": {"fXaxis.fNbins": 200, "fYaxis.fNbins": 400, "fEntries": 0}}
  ],
  "trees": [
    {"path": "brem/brem", "entries": 1, "branches": {
      "run": [1], "trackId": [%d], "startPlane": [%d], "endPlane": [%d], "cosz": [%.17g], "eshower": [%.17g],
      "planeDedx": [[%.17g, %.17g]], "vtx": [{"fX": %.17g, "fY": %.17g, "fZ": %.17g}]}}
  ]
}
)", trackId, startPlane, endPlane, cosz, eshower, planeDedx[0], planeDedx[1], vtx->X(), vtx->Y(), vtx->Z());
  std::ofstream(json) << buf;
}

bool Has(const std::string& s, const std::string& what) { return s.find(what) != std::string::npos; }

TEST(BremShowerFilterJob, ShowerFoundDigitsReducedAndClusterPut) {
  const Outcome o = RunSkim([] { return Muon({}); }, 0.05, "brem_skim_shower.root");
  WriteJsrootExpectation("brem_skim_shower.root", "brem_skim_shower.expect.json");
  ASSERT_TRUE(o.kept) << o.out;
  EXPECT_TRUE(Has(o.out, "Shower found! Slice id = 1 Starts at ")) << o.out;
  EXPECT_TRUE(Has(o.out, "Found vertex at (")) << o.out;
  EXPECT_TRUE(Has(o.out, "Removing non-shower digits...")) << o.out;
  EXPECT_TRUE(Has(o.out, "DoKeep = 1\n")) << o.out;
  EXPECT_EQ(o.showers, 1u);
  // Every muon-only digit is gone; left: the far hit of the first shower plane (its share of the
  // MIP taken), the half-kept closest hit of the second, the scaled closest hits of the other
  // shower planes, the far hit of the second plane and the unmatched digit.
  std::map<int, int> adcByChannelPlane;
  bool unmatched = false, half = false;
  for (const auto& d : o.digits) {
    const unsigned plane = daqchannelmap::DAQChannelMap::getPlane(d.Channel());
    if (plane == 5) unmatched = d.ADC(0) == 77;
    if (d.ADC(0) == 500) half = true;
  }
  EXPECT_TRUE(unmatched);
  EXPECT_TRUE(half) << "a closest hit at twice the MIP energy keeps half its first sample";
  EXPECT_LT(o.digits.size(), 20u);
  EXPECT_GT(o.showerHits, 0u);
}

TEST(BremShowerFilterJob, DecayElectronPlanesReplaceTheShowerRange) {
  // The truth search takes an electron's planes from its second deposit on; an electron with a
  // single deposit has none there and leaves the range found in the energies (its start plane is
  // not the 1000 the search starts from, which no far-detector plane has).
  struct Case {
    const char* what;
    PlannedTruth truth;
    int startPlane, endPlane;  // -1: the range of the energy search
  };
  const Case cases[] = {
      {"three deposits", {{180, 200, 190}}, 190, 200},
      {"a single deposit", {{180}}, -1, -1},
  };
  int recoStart = 0, recoEnd = 0;
  const auto planes = [](const char* file, int& start, int& end) {
    std::unique_ptr<TFile> f(TFile::Open(file));
    TTree* t = f ? dynamic_cast<TTree*>(f->Get("brem/brem")) : nullptr;
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->GetEntries(), 1);
    t->SetBranchAddress("startPlane", &start);
    t->SetBranchAddress("endPlane", &end);
    t->GetEntry(0);
  };
  ASSERT_TRUE(RunSkim([] { return Muon({}); }, 0.05, "brem_skim_truth.root").kept);
  planes("brem_skim_truth.root", recoStart, recoEnd);
  for (const Case& c : cases) {
    const Outcome o = RunSkim([] { return Muon({}); }, 0.05, "brem_skim_truth.root", &c.truth);
    ASSERT_TRUE(o.kept) << c.what << "\n" << o.out;
    EXPECT_TRUE(Has(o.out, "Here is a electron from DiF!")) << c.what;
    int start = 0, end = 0;
    planes("brem_skim_truth.root", start, end);
    EXPECT_EQ(start, c.startPlane < 0 ? recoStart : c.startPlane) << c.what;
    EXPECT_EQ(end, c.endPlane < 0 ? recoEnd : c.endPlane) << c.what;
  }
}

TEST(BremShowerFilterJob, SlicesNotExaminedAndNoShowerRejected) {
  struct Case {
    const char* what;
    PlannedMuon plan;
    double energyCut;
    bool kept;
  };
  PlannedMuon early, edge, late, two, oneView, flat;
  early.tns = 24999.9;
  edge.tns = 475000;
  late.tns = 475000.1f;
  two.secondTrack = true;
  oneView.twoView = false;
  flat.showerMips = 1;
  flat.farHitInFirstShowerPlane = false;
  const std::vector<Case> cases = {
      {"mean time 475000 ns is in time", edge, 0.05, true},
      {"before 25000 ns", early, 0.05, false},
      {"after 475000 ns", late, 0.05, false},
      {"two tracks", two, 0.05, false},
      {"a one-view track", oneView, 0.05, false},
      {"no energy above twice the MIP", flat, 0.05, false},
      {"a shower below the energy cut", PlannedMuon{}, 50, false},
  };
  for (const auto& c : cases) {
    const Outcome o = RunSkim([plan = c.plan] { return Muon(plan); }, c.energyCut);
    EXPECT_EQ(o.kept, c.kept) << c.what << "\n" << o.out;
    if (!c.kept) {
      EXPECT_TRUE(o.digits.empty()) << c.what;
      EXPECT_EQ(o.showers, 0u) << c.what;
      EXPECT_TRUE(Has(o.out, "DoKeep = 0\n")) << c.what;
    }
  }
}

}  // namespace
