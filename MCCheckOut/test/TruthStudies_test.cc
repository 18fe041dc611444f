// The truth studies of the simulation checkout in in-process jobs with a fed back-tracker (the
// 16-plane far detector unless a case needs another): cosmic rays, showers, hit timing,
// deposits, rock events, raw digits and the prescaled printer.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "MCCheckOut/test/TruthEventFill.h"
#include "TFile.h"
#include "TH1.h"
#include "TTree.h"

namespace {

using chktest::PlannedDeposit;
using chktest::PlannedEvent;
using chktest::PlannedHit;
using chktest::PlannedParticle;

struct File {
  explicit File(const std::string& path) : f(TFile::Open(path.c_str())) {}
  TH1* Hist(const std::string& name) const
  {
    auto* h = f ? dynamic_cast<TH1*>(f->Get(("ana/" + name).c_str())) : nullptr;
    if (!h) ADD_FAILURE() << "no histogram " << name;
    return h;
  }
  double Entries(const std::string& name) const
  {
    TH1* h = Hist(name);
    return h ? h->GetEntries() : -1;
  }
  TTree* Tree(const std::string& name) const { return f ? dynamic_cast<TTree*>(f->Get(("ana/" + name).c_str())) : nullptr; }
  std::unique_ptr<TFile> f;
};

int Count(const std::string& text, const std::string& what)
{
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

PlannedDeposit Deposit(int track, int pdg, int plane, int cell, float tIn, float tOut, float edep = 0.01f,
                       float yIn = 0, float yOut = 0)
{
  return PlannedDeposit{track, pdg, plane, cell, {0, yIn, -1, tIn}, {0.5f, yOut, 1, tOut}, edep};
}

// ---------------------------------------------------------------------------------------------
// Cosmic rays

struct CRRow {
  double dcosY, vtxY, endY, length, energy;
  int pdg;
};

std::vector<CRRow> ReadCosmics(const File& f)
{
  std::vector<CRRow> rows;
  TTree* t = f.Tree("cosmics");
  if (!t) {
    ADD_FAILURE() << "no cosmics tree";
    return rows;
  }
  struct {
    double dcosX, dcosY, dcosZ, vtxX, vtxY, vtxZ, endX, endY, endZ, avCellsX, avCellsY, energy, length;
    int run, event, pdg;
  } cr;
  t->SetBranchAddress("cr", &cr);
  for (Long64_t i = 0; i < t->GetEntries(); ++i) {
    t->GetEntry(i);
    rows.push_back({cr.dcosY, cr.vtxY, cr.endY, cr.length, cr.energy, cr.pdg});
  }
  return rows;
}

TEST(CosmicAna, ParticlesDepositsAndTheTree)
{
  // Centre of the 16-plane detector at z = L/2; particles 4 and 5 pass at 10000 and 10000.01 cm.
  PlannedEvent ev;
  const double p1 = 1;
  ev.particles = {
      {1, 13, {0, 50, 50, 0}, {0, -p1, 0, 1.005}},            // no deposits
      {2, 13, {0, 50, 50, 0}, {0.3, -0.9, 0.3, 1.0}},          // downward, three deposits
      {3, 22, {0, 0, 50, 0}, {0, 0, 1, 1}},                    // 1 GeV photon: middle band
      {4, 22, {0, 0, 50, 0}, {0, 0, 10, 10}},                  // 10 GeV photon: high band
      {5, 2212, {10000, 0, 0, 0}, {0, 0, 1, 1.4}},
      {6, 2212, {10000.01, 0, 0, 0}, {0, 0, 1, 1.4}},
      {7, -11, {0, 0, 50, 0}, {0, 1, 0, 0.3}},                  // single deposit whose exit lies higher
  };
  ev.lists = {{
      Deposit(2, 13, 4, 10, 20, 21, 0.01f, 0, 1), Deposit(2, 13, 5, 11, 25, 26),
      Deposit(2, 13, 3, 9, 10, 12, 0.01f, 2, 0),  // the earliest entry: the start
      Deposit(3, 22, 6, 20, 5, 6), Deposit(4, 22, 7, 20, 5, 6), Deposit(5, 2212, 8, 1, 1, 2), Deposit(6, 2212, 8, 2, 1, 2),
      Deposit(7, -11, 9, 30, 3, 4, 0.01f, -1, 1),
  }};
  ev.hits = {PlannedHit{0, 0, geo::kX, 0}};  // digits must be present
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  const File f(chktest::RunTruthJob({ev}, "module_type: CosmicAna FLSHitListLabel: generator RawDataLabel: generator",
                                    "cosmicana.root"));
  const std::string log = testing::internal::GetCapturedStderr() + testing::internal::GetCapturedStdout();
  EXPECT_EQ(f.Entries("fNhitHisto"), 1);
  EXPECT_EQ(f.Entries("hitsXZ") + f.Entries("hitsYZ"), 8);
  EXPECT_EQ(f.Entries("fDminHisto0"), 1);
  EXPECT_EQ(f.Entries("fDminHisto1"), 6);
  EXPECT_EQ(Count(log, "dmin.gt.100 "), 1) << log;
  EXPECT_EQ(Count(log, "dmin.gt.100 1 1 2212 "), 1) << log;  // the one at 10000.01 cm
  EXPECT_EQ(f.Entries("fPhotonAnglesMi"), 1);
  EXPECT_EQ(f.Entries("fPhotonAnglesHi"), 1);
  EXPECT_EQ(f.Entries("fPhotonAnglesLo"), 0);
  EXPECT_EQ(f.Entries("fMuonEnergy"), 1);  // the muon without deposits fills nothing
  EXPECT_EQ(f.Entries("fElectronAnglesLo"), 1);
  // Only a photon between 0.5 and 5 GeV: the electron field reads -1.
  EXPECT_EQ(Count(log, "Run/Event 1 1 -1 1"), 1) << log.substr(log.find("Run/Event") == std::string::npos ? 0 : log.find("Run/Event"), 300);

  const auto rows = ReadCosmics(f);
  ASSERT_EQ(rows.size(), 4u);  // muon 2, photons 3 and 4, positron 7
  EXPECT_EQ(rows[0].pdg, 13);
  EXPECT_GT(-rows[0].dcosY, 0);  // downward: cos(theta) > 0
  // Start: the third deposit's entry (cell frame (0, 2, -1)); end: the second's exit (latest
  // exit time, (0.5, 0, 1)); the transformation to the world keeps their distance.
  EXPECT_GE(rows[0].vtxY, rows[0].endY);
  // A single deposit: its entry and exit, the higher one as vtx; length the chord.
  EXPECT_EQ(rows[3].pdg, -11);
  EXPECT_GE(rows[3].vtxY, rows[3].endY);
  EXPECT_NEAR(rows[3].length, std::sqrt(0.25 + 4 + 4), 1e-4);
}

TEST(CosmicAna, EmptyDepositVectorSkipsTheDepositHistograms)
{
  PlannedEvent ev;
  ev.lists = {};
  ev.hits = {PlannedHit{0, 0, geo::kX, 0}};
  const File f(chktest::RunTruthJob({ev}, "module_type: CosmicAna FLSHitListLabel: generator RawDataLabel: generator",
                                    "cosmicana_empty.root"));
  EXPECT_EQ(f.Entries("fNhitHisto"), 0);
}

// ---------------------------------------------------------------------------------------------
// Showers

const char* kShowerConfig =
    "module_type: ShowerAnaCheck FLSHitListLabel: generator sHalf_Width_of_Detector: [150] "
    "sHalf_Height_of_Detector: [150] sBegin_of_Detector_in_Z: [0] sEnd_of_Detector_in_Z: [1000] "
    "sEnergy_Percent: [0.5] sMin_Energy: [0.5]";

TEST(ShowerAnaCheck, SelectionOfShowerMothers)
{
  struct Case {
    int pdg;
    double x, own;  ///< start x (cm) and own deposited energy (GeV) of a 1 GeV particle
    bool selected;
  };
  const std::vector<Case> cases = {
      {22, 0, 0.8, true},     {-11, 0, 0.8, true},   {11, 149.5, 0.8, true}, {11, 150, 0.8, false},
      {-22, 0, 0.8, false},   {13, 0, 0.8, false},   {11, 0, 0.5, false},    // exactly the fraction
      {11, 0, 0.5001, true},
  };
  std::vector<PlannedEvent> events;
  for (const Case& c : cases) {
    PlannedEvent ev;
    ev.particles = {{1, c.pdg, {c.x, 0, 50, 0}, {0, 0, 1, 1}}, {2, 22, {0, 0, 60, 0}, {0, 0, 0.3, 0.3}, 1, {}, false}};
    // Own deposits in four cells; the daughter's deposit counts for nobody else.
    ev.lists = {{}};
    for (int k = 0; k < 4; ++k) ev.lists[0].push_back(Deposit(1, c.pdg, 3 + k, 10 + k, 1, 2, float(c.own / 4)));
    ev.lists[0].push_back(Deposit(2, 22, 8, 30, 1, 2, 0.2f));
    events.push_back(ev);
  }
  PlannedEvent none;  // nothing selected: no entry even in the per-event count
  none.particles = {{1, 13, {0, 0, 50, 0}, {0, 0, 1, 1}}};
  events.push_back(none);
  const File f(chktest::RunTruthJob(events, kShowerConfig, "showeranacheck.root"));
  int selected = 0;
  for (const Case& c : cases) selected += c.selected;
  EXPECT_EQ(f.Entries("fFirstPDG"), selected);
  EXPECT_EQ(f.Entries("fNumberPerEvent"), selected);
  TH1* energy = f.Hist("fEnergyofShower");
  ASSERT_TRUE(energy);
  EXPECT_LT(energy->GetMean(), 0.81);  // own deposits only, never the daughter's 0.2 GeV
  EXPECT_GT(energy->GetMean(), 0.49);
  EXPECT_EQ(f.Entries("fMoliereRadius"), selected);
}

TEST(ShowerAnaCheck, BadInput)
{
  PlannedEvent ev;
  ev.lists = {};
  testing::internal::CaptureStderr();
  chktest::RunTruthJob({ev}, kShowerConfig, "showeranacheck_empty.root");
  EXPECT_NE(testing::internal::GetCapturedStderr().find("no flshit list for this event"), std::string::npos);
  std::string config = kShowerConfig;
  config.replace(config.find("sMin_Energy: [0.5]"), 18, "sMin_Energy: []");
  try {
    chktest::RunTruthJob({ev}, config, "showeranacheck_badkey.root");
    ADD_FAILURE() << "an empty list was accepted";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("sMin_Energy"), std::string::npos) << e.what();
  }
}

// ---------------------------------------------------------------------------------------------
// Hit timing

TEST(CloseInTime, PhotonTimesAgainstHitTimes)
{
  PlannedEvent ev;
  ev.particles = {{1, 13, {0, 0, 0, 0}, {0, 0, 1, 1}}, {2, 13, {0, 0, 0, 0}, {0, 0, 1, 1}}};
  ev.hits = {PlannedHit{2, 5, geo::kX, 1000}, PlannedHit{3, 6, geo::kY, 1000, {100}, 0, false},
             PlannedHit{4, 7, geo::kX, 1000}};  // hit 3 has no light at all
  ev.signals = {{2, 5, 1, 990, 30}, {2, 5, 2, 1100, 5}, {2, 5, 2, 9000, 5}, {3, 6, 1, 995, 30}};
  const File f(chktest::RunTruthJob({ev}, "module_type: CloseInTime HitModuleLabel: generator", "closeintime.root"));
  // Three signals in the first hit's cell, far ones included; the coarse hit is skipped here.
  EXPECT_EQ(f.Entries("TimeDiff"), 3);
  EXPECT_EQ(f.Entries("TimeExtend"), 3);
  TH1* diff = f.Hist("TimeDiff");
  ASSERT_TRUE(diff);
  EXPECT_EQ(diff->GetXaxis()->GetXmin(), -750);

  const File rozi(chktest::RunTruthJob({ev}, "module_type: CloseInTime HitModuleLabel: generator",
                                       "closeintime_rozi.root", "standard_geometry_fd", "Geometry/gdml/rozi-2010.gdml"));
  EXPECT_EQ(rozi.Entries("TimeDiff"), 4);  // every hit counts on the prototype
  TH1* wide = rozi.Hist("TimeDiff");
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->GetXaxis()->GetXmin(), -800);
  EXPECT_EQ(wide->GetXaxis()->GetXmax(), 2000);
}

// ---------------------------------------------------------------------------------------------
// Deposits

TEST(DetSimAna, CountersOverflowAndFamilies)
{
  PlannedEvent first;
  first.particles = {{1, 13, {0, 0, 0, 0}, {0, 0, 1, 1}}};
  first.lists = {{Deposit(1, 13, 1, 2, 0, 1, 0.005f), Deposit(1, 13, 2, 3, 0, 1, 0.02f)}, {Deposit(1, 13, 3, 4, 0, 1)}};
  PlannedEvent noTruth = first;
  noTruth.truths = 0;
  const File f(chktest::RunTruthJob({first, noTruth},
                                    "module_type: DetSimAna FLSHitListLabel: generator MCTruthModuleLabel: generator",
                                    "detsimana.root"));
  EXPECT_EQ(f.Entries("fNevents"), 2);
  EXPECT_EQ(f.Entries("fFLS_EDep"), 4);         // one per deposit list
  EXPECT_EQ(f.Entries("fFLS_EDep_perhit"), 6);  // one per deposit
  TH1* perHit = f.Hist("fFLS_EDep_perhit");
  ASSERT_TRUE(perHit);
  EXPECT_EQ(perHit->GetBinContent(perHit->GetNbinsX() + 1), 2);  // 0.02 GeV: overflow
  TH1* perEvent = f.Hist("fEvent_FLS_hits");
  ASSERT_TRUE(perEvent);
  EXPECT_EQ(perEvent->GetBinContent(perEvent->FindBin(0)), 3);  // the first event is number 0
  EXPECT_EQ(perEvent->GetBinContent(perEvent->FindBin(1)), 3);
  TH1* planes = f.Hist("fFLSHit_planeid");
  ASSERT_TRUE(planes);
  EXPECT_EQ(planes->GetBinContent(planes->FindBin(4)), 2);  // deposit number 4 is in plane 2
  EXPECT_EQ(f.Entries("fNParticles_truth"), 1);  // only the first event has a truth list
  EXPECT_EQ(f.Entries("fPDG_detsim"), 2);
  EXPECT_EQ(f.Entries("fPDG_truth"), 0);
  for (const char* family : {"fFLS_X_entry", "fFLS_dR", "fFLS_XZ_entry"}) {
    TH1* all = f.Hist(std::string(family) + "[0]");
    TH1* rest = f.Hist(std::string(family) + "[2]");
    TH1* primary = f.Hist(std::string(family) + "[1]");
    ASSERT_TRUE(all && rest && primary);
    EXPECT_EQ(all->GetEntries(), 6) << family;
    EXPECT_EQ(rest->GetEntries(), all->GetEntries()) << family;
    EXPECT_EQ(rest->GetMean(), all->GetMean()) << family;
    EXPECT_EQ(primary->GetEntries(), 0) << family;
  }
}

TEST(DetSimAna, DepositNumberBeyondTheRecordsOverflows)
{
  // 100001 deposits: deposit number 100000 and later (the counter runs over the process) land in
  // the overflow of the per-deposit records.
  PlannedEvent ev;
  ev.particles = {{1, 13, {0, 0, 0, 0}, {0, 0, 1, 1}}};
  ev.lists = {std::vector<PlannedDeposit>(100001, Deposit(1, 13, 1, 2, 0, 1, 0.001f))};
  const File f(chktest::RunTruthJob({ev}, "module_type: DetSimAna FLSHitListLabel: generator MCTruthModuleLabel: generator",
                                    "detsimana_many.root"));
  for (const char* name : {"fFLSHit_EDep", "fFLSHit_Entry_XYZ[2]"}) {
    TH1* h = f.Hist(name);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->GetEntries(), 100001) << name;
    EXPECT_NE(h->GetBinContent(h->GetNbinsX() + 1), 0) << name;  // the late deposits' weights
    EXPECT_NE(h->GetBinContent(h->GetNbinsX()), 0) << name;      // deposit number 99999
  }
}

TEST(DetSimAna, EventNumberBeyondTheRecordsOverflows)
{
  // 5002 events of one deposit: the event counter reaches 5001 (events run over the process, so
  // at least that), whose records land in the per-event overflow.
  PlannedEvent ev;
  ev.particles = {{1, 13, {0, 0, 0, 0}, {0, 0, 1, 1}}};
  ev.lists = {{Deposit(1, 13, 1, 2, 0, 1, 0.001f)}};
  const File f(chktest::RunTruthJob(std::vector<PlannedEvent>(5002, ev),
                                    "module_type: DetSimAna FLSHitListLabel: generator MCTruthModuleLabel: generator",
                                    "detsimana_events.root"));
  for (const char* name : {"fEvent_FLS_hits", "fEvent_NParticles_detsim"}) {
    TH1* h = f.Hist(name);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->GetEntries(), 5002) << name;
    EXPECT_GE(h->GetBinContent(h->GetNbinsX() + 1), 1) << name;
  }
}

// ---------------------------------------------------------------------------------------------
// Rock events

TEST(RockAna, NeutrinosAndAttributedHits)
{
  PlannedEvent ev;
  ev.truths = 0;
  ev.neutrinos = {{0, 14, {1, 2, 3, 0}, {0, 0, 2, 2}}, {0, -12, {4, 5, 6, 0}, {0, 1, 0, 1}}};
  ev.particles = {{1, 13, {0, 0, 0, 0}, {0, 0, 1, 1}}};
  ev.hits = {PlannedHit{2, 5, geo::kX, 1000}, PlannedHit{3, 6, geo::kY, 1000}, PlannedHit{4, 7, geo::kXorY, 1000},
             PlannedHit{5, 8, geo::kY, 1000}};  // hit 3 without light
  ev.signals = {{2, 5, 1, 990, 30}, {2, 5, 1, 1000, 10}, {3, 6, 1, 995, 20}, {4, 7, 1, 995, 20}};
  ev.clusters = {{0, 1, 3}, {0, 2}};  // hit 0 in both
  const File f(chktest::RunTruthJob({ev}, "module_type: RockAna ClusterInput: slices", "rockana.root"));
  TTree* mc = f.Tree("Rock_MC");
  ASSERT_TRUE(mc);
  EXPECT_EQ(mc->GetEntries(), 2);
  int pdg = 0;
  float e = 0;
  mc->SetBranchAddress("pdg", &pdg);
  mc->SetBranchAddress("E", &e);
  mc->GetEntry(1);
  EXPECT_EQ(pdg, -12);
  EXPECT_FLOAT_EQ(e, 1);
  TTree* cheat = f.Tree("Rock_Cheater");
  ASSERT_TRUE(cheat);
  ASSERT_EQ(cheat->GetEntries(), 4);  // 0 and 1, then 0 again and 2; not the noise hit
  float pe = 0, t = 0;
  int view = -1;
  cheat->SetBranchAddress("PE", &pe);
  cheat->SetBranchAddress("t", &t);
  cheat->SetBranchAddress("view", &view);
  const int views[4] = {0, 1, 0, 1};  // kXorY counts as 1
  for (int i = 0; i < 4; ++i) {
    cheat->GetEntry(i);
    EXPECT_EQ(view, views[i]) << i;
  }
  cheat->GetEntry(0);
  EXPECT_FLOAT_EQ(pe, 40);
  EXPECT_FLOAT_EQ(t, 995);
}

TEST(RockAna, HitInACellTheGeometryLacksIsLeftOut)
{
  // A lit hit in a cell beyond its plane's last (a slice made with another geometry): no centre,
  // so it is counted as failed and left out; the other hit is written.
  PlannedEvent ev;
  ev.truths = 0;
  ev.neutrinos = {{0, 14, {1, 2, 3, 0}, {0, 0, 2, 2}}};
  ev.particles = {{1, 13, {0, 0, 0, 0}, {0, 0, 1, 1}}};
  ev.hits = {PlannedHit{2, 5, geo::kX, 1000}, PlannedHit{3, 5000, geo::kY, 1000}};
  ev.signals = {{2, 5, 1, 1000, 10}, {3, 5000, 1, 1000, 10}};
  ev.clusters = {{0, 1}};
  const File f(chktest::RunTruthJob({ev}, "module_type: RockAna ClusterInput: slices", "rockana_badcell.root"));
  TTree* cheat = f.Tree("Rock_Cheater");
  ASSERT_TRUE(cheat);
  EXPECT_EQ(cheat->GetEntries(), 1);
}

// ---------------------------------------------------------------------------------------------
// Raw digits and the printer

TEST(DetAna, SamplesAndOccupancy)
{
  PlannedEvent ev;
  ev.hits = {PlannedHit{0, 0, geo::kX, 0, {-3, 10, 1000}}, PlannedHit{0, 0, geo::kX, 0, {999}}};
  PlannedEvent empty;
  const File f(chktest::RunTruthJob({ev, empty, empty}, "module_type: DetAna RawDataLabel: generator", "detana.root"));
  TH1* adcs = f.Hist("fADCs");
  ASSERT_TRUE(adcs);
  EXPECT_EQ(adcs->GetEntries(), 4);  // three samples and one
  EXPECT_EQ(adcs->GetBinContent(0), 1);
  EXPECT_EQ(adcs->GetBinContent(adcs->GetNbinsX() + 1), 1);
  TH1* digits = f.Hist("fNumDigits");
  ASSERT_TRUE(digits);
  EXPECT_EQ(digits->GetEntries(), 3);
  EXPECT_EQ(digits->GetBinContent(1), 2);  // the empty events count at 0
  EXPECT_EQ(f.Entries("fHitCellsXView") + f.Entries("fHitCellsYView"), 2);
}

TEST(RunBooking, HistogramsOfTheFirstRunServeTheJob)
{
  // Two runs: the timing and digit histograms are booked at the first run only and keep counting.
  PlannedEvent ev;
  ev.particles = {{1, 13, {0, 0, 0, 0}, {0, 0, 1, 1}}};
  ev.hits = {PlannedHit{2, 5, geo::kX, 1000}};
  ev.signals = {{2, 5, 1, 990, 30}};
  PlannedEvent second = ev;
  second.run = 2;
  const File timing(chktest::RunTruthJob({ev, second}, "module_type: CloseInTime HitModuleLabel: generator",
                                         "closeintime_runs.root"));
  EXPECT_EQ(timing.Entries("TimeDiff"), 2);
  const File digits(chktest::RunTruthJob({ev, second}, "module_type: DetAna RawDataLabel: generator", "detana_runs.root"));
  EXPECT_EQ(digits.Entries("fNumDigits"), 2);
  EXPECT_EQ(digits.Entries("fHitCellsXView") + digits.Entries("fHitCellsYView"), 2);
}

TEST(NullAna, PrescaleAndBadValues)
{
  const std::vector<PlannedEvent> seven(7);
  for (const auto& [prescale, expected] :
       std::vector<std::pair<int, std::string>>{{1, "Event 1 - Passed\nEvent 2 - Passed\nEvent 3 - Passed\nEvent 4 - Passed\n"
                                                     "Event 5 - Passed\nEvent 6 - Passed\nEvent 7 - Passed\n"},
                                                {3, "Event 3 - Passed\nEvent 6 - Passed\n"}}) {
    testing::internal::CaptureStdout();
    chktest::RunTruthJob(seven, "module_type: NullAna Prescale: " + std::to_string(prescale), "nullana.root");
    const std::string out = testing::internal::GetCapturedStdout();
    std::string printed;
    for (std::size_t at = out.find("Event "); at != std::string::npos; at = out.find("Event ", at + 1))
      printed += out.substr(at, out.find('\n', at) - at + 1);
    EXPECT_EQ(printed, expected) << prescale;
  }
  for (const char* bad : {"Prescale: 0", "Prescale: -2", ""}) {
    try {
      chktest::RunTruthJob(seven, std::string("module_type: NullAna ") + bad, "nullana_bad.root");
      ADD_FAILURE() << "accepted: " << bad;
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find("Prescale"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
