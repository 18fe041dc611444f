// The two slicer studies on a small simulated event: the evaluation tree and histograms with and
// without truth, the end-of-job figure of merit, and the tuning histograms with the per-event
// k-distance plots kept as cycles.
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Slicer/test/SlicedTruthEvent.h"

#include "TFile.h"
#include "TH1F.h"
#include "TH2F.h"
#include "TKey.h"
#include "TList.h"
#include "TTree.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Testing/TestJob.h"

DEFINE_ART_MODULE(slicertest::SlicedTruthFill)
DEFINE_ART_MODULE(slicertest::SlicedTruthHits)
DEFINE_ART_MODULE(slicertest::SlicedTruthSlices)
DEFINE_ART_MODULE(slicertest::TruthRebuild)

namespace slicertest {
/// Three hits at the edges of the pair histograms' cuts: A (plane 1, kX, 0 ns), B (plane 11, kX,
/// 1000 ns), C (plane 12, kY, 1000.5 ns).
class BoundaryHits : public art::EDProducer {
public:
  explicit BoundaryHits(const fhicl::ParameterSet&) { produces<std::vector<rb::CellHit>>(); }
  void produce(art::Event& e) override
  {
    e.put(std::make_unique<std::vector<rb::CellHit>>(std::vector<rb::CellHit>{
        MakeHit({1, 10, geo::kX, 0}), MakeHit({11, 10, geo::kX, 1000}), MakeHit({12, 10, geo::kY, 1000.5f})}));
  }
};
}  // namespace slicertest
DEFINE_ART_MODULE(slicertest::BoundaryHits)

namespace {

std::string JobText(const std::string& file, bool isMC, bool kdist)
{
  return R"(
#include "Geometry/geometry.fcl"
process_name: T
services: { Geometry: @local::standard_geometry_tiny Calibrator: {}
            BackTracker: { GeantModuleLabel: geantgen PhotonModuleLabel: geantgen }
            TFileService: { fileName: ")" + file + R"(" } }
source: { module_type: EmptyEvent maxEvents: 2 }
physics: {
  producers: { geantgen: { module_type: SlicedTruthFill } calhit: { module_type: SlicedTruthHits }
               slicer: { module_type: SlicedTruthSlices }
               rebuild: { module_type: TruthRebuild } }
  analyzers: { ana: { module_type: SlicerAna SlicerLabel: slicer IsMC: )" + (isMC ? "true" : "false") + R"( }
               tune: { module_type: S4DParamCalc CellHitLabel: calhit SlicerLabel: slicer MakeKDistPlots: )" +
         (kdist ? "true" : "false") + R"(
                       Epsilon: 3 MinPts: 4 UseLowPEPen: false PEPen: 0 DistPen: 100 OppViewPlanePen: 4 }
               quality: { module_type: SlicingQualityAna SlicerLabel: slicer CellHitLabel: calhit } }
  p: [geantgen, calhit, slicer, rebuild] e: [ana, tune, quality] trigger_paths: [p] end_paths: [e] })";
}

struct Output {
  std::string stdoutText;
  std::unique_ptr<TFile> file;
};

Output RunJob(const std::string& name, bool isMC, bool kdist = true)
{
  const std::string path = testing::TempDir() + name + ".root";
  std::remove(path.c_str());
  Output out;
  testing::internal::CaptureStdout();
  try {
    art::test::TestJob job(JobText(path, isMC, kdist));
    job.run();
  }
  catch (const std::exception& e) {
    testing::internal::GetCapturedStdout();
    ADD_FAILURE() << e.what();
    return out;
  }
  out.stdoutText = testing::internal::GetCapturedStdout();
  out.file.reset(TFile::Open(path.c_str()));
  return out;
}

std::vector<std::string> ExpectedBranches()
{
  std::vector<std::string> b = {"run", "subrun", "event", "NumNoise", "NumSlice", "NumNuFLSHitALL", "NumNuCellHitALL",
                                "NumNuCellHit", "NumMCTFLSHitALL", "NumMCTCellHitALL", "NumMCTCellHit", "IsNoise",
                                "NumHitsX", "NumHitsY", "slE", "slPE", "Pave", "Tave", "CXave", "CYave", "Psd", "Tsd",
                                "CXsd", "CYsd", "Phi", "Thi", "CXhi", "CYhi", "Plo", "Tlo", "CXlo", "CYlo"};
  for (int k = 1; k <= 5; ++k)
    for (const char* f : {"X", "Y", "Z", "E"}) b.push_back("nu" + std::to_string(k) + f);
  for (int k = 1; k <= 5; ++k)
    for (const char* f : {"pdg", "CCNC", "IntType", "VisEsl", "VisEtot"}) b.push_back("nu" + std::to_string(k) + f);
  b.push_back("pdgPartMost");
  b.push_back("NumMatches");
  for (int k = 1; k <= 5; ++k)
    for (const char* f : {"Eff", "Pur"}) b.push_back("nu" + std::to_string(k) + f);
  for (const char* f : {"IsMichelPrimary", "IsMichelPresent", "IsLateSlice", "PercentNoise", "PercentNoiseByPE"})
    b.push_back(f);
  return b;
}

// Reading binds branch addresses that stay bound to the tree, so the storage lives for the program.
template <class T>
std::vector<T> Read(TTree* tree, const char* branch)
{
  struct Holder {
    std::vector<T> obj;
    std::vector<T>* ptr = &obj;
  };
  static std::map<std::string, Holder> holders;
  Holder& h = holders[branch];
  EXPECT_EQ(tree->SetBranchAddress(branch, &h.ptr), 0) << branch;
  tree->GetEntry(0);
  return *h.ptr;
}

int ReadInt(TTree* tree, const char* branch)
{
  static std::map<std::string, int> values;
  int& v = values[branch];
  v = -999;
  tree->SetBranchAddress(branch, &v);
  tree->GetEntry(0);
  return v;
}

TEST(SlicerAna, TreeOfTheSimulatedEvent)
{
  const Output out = RunJob("sliceranamc", true);
  ASSERT_TRUE(out.file && out.file->IsOpen());
  TTree* tree = out.file->Get<TTree>("ana/SlicerAna");
  ASSERT_NE(tree, nullptr);
  EXPECT_STREQ(tree->GetTitle(), "Slicer Analysis Tree");
  EXPECT_EQ(tree->GetEntries(), 2);
  std::vector<std::string> names;
  for (TObject* b : *tree->GetListOfBranches()) names.push_back(b->GetName());
  EXPECT_EQ(names, ExpectedBranches());

  struct IntCase {
    const char* branch;
    int value;
  } ints[] = {{"NumNoise", 1}, {"NumSlice", 3}, {"NumNuFLSHitALL", 2}, {"NumNuCellHitALL", 2}, {"NumNuCellHit", 2},
              {"NumMCTFLSHitALL", 2}, {"NumMCTCellHitALL", 2}, {"NumMCTCellHit", 2}, {"event", 1}};
  for (const auto& c : ints) EXPECT_EQ(ReadInt(tree, c.branch), c.value) << c.branch;

  // Slices: noise {B, two noise hits}, A, B, one noise hit in a Y plane.
  EXPECT_EQ(Read<unsigned int>(tree, "IsNoise"), (std::vector<unsigned int>{1, 0, 0, 0}));
  EXPECT_EQ(Read<int>(tree, "NumHitsX"), (std::vector<int>{2, 3, 1, 0}));
  EXPECT_EQ(Read<int>(tree, "NumHitsY"), (std::vector<int>{1, 3, 2, 1}));
  EXPECT_EQ(Read<int>(tree, "NumMatches"), (std::vector<int>{1, 1, 1, 0}));
  EXPECT_EQ(Read<int>(tree, "nu1pdg"), (std::vector<int>{12, 14, 12, 0}));
  EXPECT_EQ(Read<int>(tree, "nu1CCNC"), (std::vector<int>{1, 0, 1, -1}));
  EXPECT_EQ(Read<int>(tree, "nu1IntType"), (std::vector<int>{1002, 1001, 1002, 0}));
  EXPECT_EQ(Read<int>(tree, "nu2pdg"), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(Read<float>(tree, "nu1E"), (std::vector<float>{3, 2, 3, -1}));
  EXPECT_EQ(Read<float>(tree, "nu1Z"), (std::vector<float>{60, 30, 60, 0}));
  EXPECT_EQ(Read<int>(tree, "pdgPartMost"), (std::vector<int>{2212, 13, 2212, 0}));
  EXPECT_EQ(Read<unsigned int>(tree, "IsMichelPresent"), (std::vector<unsigned int>{0, 1, 0, 0}));
  EXPECT_EQ(Read<unsigned int>(tree, "IsMichelPrimary"), (std::vector<unsigned int>{0, 0, 0, 0}));
  EXPECT_EQ(Read<double>(tree, "slE"), (std::vector<double>{0, 0, 0, 0}));
  EXPECT_EQ(Read<float>(tree, "slPE"), (std::vector<float>{120, 240, 120, 40}));
  EXPECT_EQ(Read<double>(tree, "CXave")[3], -100);
  EXPECT_EQ(Read<double>(tree, "CXsd")[3], -100);
  EXPECT_EQ(Read<double>(tree, "CXhi")[3], -1000000);
  EXPECT_EQ(Read<double>(tree, "CXlo")[3], 1000000);
  EXPECT_EQ(Read<double>(tree, "nu1VisEtot")[3], -1);
  EXPECT_EQ(Read<double>(tree, "Phi"), (std::vector<double>{15, 5, 10, 12}));
  EXPECT_EQ(Read<double>(tree, "Plo"), (std::vector<double>{11, 0, 8, 12}));
  EXPECT_EQ(Read<double>(tree, "Pave")[1], 2.5);
  EXPECT_NEAR(Read<double>(tree, "Tave")[1], 100, 1e-9);
  EXPECT_NEAR(Read<double>(tree, "Tsd")[1], 0, 1e-5);
  EXPECT_EQ(Read<double>(tree, "Psd")[3], 0) << "one hit: no spread";
  const auto eff = Read<double>(tree, "nu1Eff"), pur = Read<double>(tree, "nu1Pur"), visE = Read<double>(tree, "nu1VisEtot");
  const std::vector<double> effExpected{0.25, 1, 0.75, 0}, purExpected{1, 1, 1, 0}, visExpected{0.4, 0.3, 0.4, -1};
  for (int s = 0; s < 4; ++s) {
    EXPECT_NEAR(eff[s], effExpected[s], 1e-6) << s;
    EXPECT_NEAR(pur[s], purExpected[s], 1e-6) << s;
    EXPECT_NEAR(visE[s], visExpected[s], 1e-6) << s;
  }
  const auto noise = Read<double>(tree, "PercentNoise");
  EXPECT_NEAR(noise[0], 2.0 / 3, 1e-12);
  EXPECT_EQ(noise[1], 0);
  EXPECT_EQ(noise[3], 1);

  // A is the one good slice of each event (at least 3 hits per view, completeness and purity >= 0.9).
  EXPECT_NE(out.stdoutText.find("FOM: 2\n========== End Job ==========\n\n"), std::string::npos) << out.stdoutText;
  // A is sliced whole; B's best slice holds 3 of its 4 hits, the fourth lies in the noise slice;
  // of the 3 noise hits 2 lie in the noise slice, 1 in a slice of its own.
  EXPECT_NE(out.stdoutText.find("Slicing quality (slicer): 2 spills, 4 interactions\n"
                                "  completeness                       mean 0.875  median 0.875\n"
                                "  purity                             mean 1.000  median 1.000\n"
                                "  well sliced (both >= 0.9)          0.500\n"
                                "  split (second slice >= 10%)        0.000\n"
                                "  interaction energy in noise slice  0.143\n"
                                "  noise hits in the noise slice      0.667\n"
                                "  interaction-free slices per spill  1.000\n"),
            std::string::npos)
      << out.stdoutText;
  // VisE 0.3 (good) and 0.4 (not) share the bin 0.25-0.5: efficiency 1/2 there, filled per event pair.
  TH1F* effVsE = out.file->Get<TH1F>("ana/fEffVsVisE");
  ASSERT_NE(effVsE, nullptr);
  EXPECT_DOUBLE_EQ(effVsE->GetBinContent(2), 0.5);
  EXPECT_EQ(effVsE->GetEntries(), 1);
  EXPECT_EQ(out.file->Get<TH1F>("ana/fNSvsVE"), nullptr) << "the working histograms stay out of the file";
}

TEST(SlicerAna, HistogramsNamesBinsAndEntries)
{
  const Output out = RunJob("sliceranahists", true, false);
  ASSERT_TRUE(out.file && out.file->IsOpen());
  struct H {
    const char* name;
    int nx;
    double lo, hi;
    double entries;  // over the two events
  } hists[] = {
      {"fNumNu", 101, -0.5, 100.5, 2},      {"fNumMCT", 201, -0.5, 200.5, 2},        {"fNumSlices", 101, -0.5, 100.5, 2},
      {"fNumMCTSlices", 101, -0.5, 100.5, 2}, {"fNumNoise", 21, -0.5, 20.5, 2},       {"fNumHits", 500, 0, 5000, 6},
      {"fNumHitsNoise", 500, 0, 5000, 2},   {"fComp", 101, -0.005, 1.005, 6},        {"fPur", 101, -0.005, 1.005, 6},
      {"fCompPur", 101, -0.005, 1.005, 6},  {"fCompNoise", 101, -0.005, 1.005, 2},   {"fPurNoise", 101, -0.005, 1.005, 2},
      {"fEffVsVisE", 80, 0, 20, 1},         {"fPCXave", 660, -20, 1300, 6},          {"fPCYave", 660, -20, 1300, 6},
      {"fTave", 10000, 0, 500000, 6},       {"fPCXdiff", 500, 0, 1000, 6},           {"fPCYdiff", 500, 0, 1000, 6},
      {"fTsd", 500000, 0, 500000, 6},       {"fSlDur", 200, 0, 2000, 6},             {"fPCXaveNoise", 660, -20, 1300, 2},
      {"fPCYaveNoise", 660, -20, 1300, 2},  {"fTaveNoise", 10000, 0, 500000, 2},     {"fEvtNoiseFraction", 10000, 0, 1.0001, 2},
      {"fTres", 500, 0, 500, 20},           {"fTresNoise", 500, 0, 500, 6},
  };
  for (const auto& h : hists) {
    TH1* hist = out.file->Get<TH1>((std::string("ana/") + h.name).c_str());
    ASSERT_NE(hist, nullptr) << h.name;
    EXPECT_EQ(hist->GetNbinsX(), h.nx) << h.name;
    EXPECT_DOUBLE_EQ(hist->GetXaxis()->GetXmin(), h.lo) << h.name;
    EXPECT_DOUBLE_EQ(hist->GetXaxis()->GetXmax(), h.hi) << h.name;
    EXPECT_EQ(hist->GetEntries(), h.entries) << h.name;
  }
  TH1* compPur = out.file->Get<TH1>("ana/fCompPur");
  EXPECT_STREQ(compPur->GetTitle(), "Completeness/Purity for 'most pure' MCTruth by slice");
  EXPECT_STREQ(compPur->GetXaxis()->GetTitle(), "Pur");
  EXPECT_STREQ(compPur->GetYaxis()->GetTitle(), "Comp");
  EXPECT_STREQ(out.file->Get<TH1>("ana/fTsd")->GetTitle(), "st. dev. of  hit time per slice");
  // 3 of the 13 hits of each event lie in the noise slice.
  EXPECT_NEAR(out.file->Get<TH1>("ana/fEvtNoiseFraction")->GetMean(), 3.0 / 13, 1e-4);
  // The slice without X-view hits fills y = -1000000 - 1000000.
  EXPECT_EQ(out.file->Get<TH2F>("ana/fPCXdiff")->GetBinContent(0, 0) + out.file->Get<TH2F>("ana/fPCXdiff")->GetBinContent(1, 0), 2);
}

TEST(SlicerAna, WithoutTruthStillFillsTheSliceHistograms)
{
  const Output out = RunJob("sliceranadata", false, false);
  ASSERT_TRUE(out.file && out.file->IsOpen());
  EXPECT_EQ(out.stdoutText.find("FOM:"), std::string::npos);
  for (const char* h : {"ana/fComp", "ana/fPur", "ana/fCompPur"}) {
    TH1* hist = out.file->Get<TH1>(h);
    ASSERT_NE(hist, nullptr) << h;
    EXPECT_EQ(hist->GetEntries(), 6) << h;
    EXPECT_EQ(hist->GetMean(), 0) << h;
  }
  TTree* tree = out.file->Get<TTree>("ana/SlicerAna");
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(ReadInt(tree, "NumNuFLSHitALL"), 0);
  EXPECT_EQ(Read<double>(tree, "PercentNoise"), (std::vector<double>{-1, -1, -1, -1}));
  EXPECT_EQ(Read<int>(tree, "NumMatches"), (std::vector<int>{0, 0, 0, 0}));
}

TEST(S4DParamCalc, HistogramsAndKDistCycles)
{
  const Output out = RunJob("tuner", true, true);
  ASSERT_TRUE(out.file && out.file->IsOpen());
  // 13 hits: 78 pairs per event; 12 of them within 10 planes and 1 µs... all pair times below 10 µs.
  TH1* dt0 = out.file->Get<TH1>("tune/fDeltaT0");
  ASSERT_NE(dt0, nullptr);
  EXPECT_EQ(dt0->GetEntries(), 2 * 78);
  // Slice A (6 hits) has 5 other hits, so each of its hits has all five time entries; slice B
  // (3 hits) leaves entries 3 to 5 at the placeholder, which lands in the overflow.
  TH1* t5 = out.file->Get<TH1>("tune/fTClose5");
  ASSERT_NE(t5, nullptr);
  EXPECT_EQ(t5->GetEntries(), 2 * 10);
  EXPECT_EQ(t5->GetBinContent(t5->GetNbinsX() + 1), 2 * 4);
  // The one-hit slice has no neighbour at all: its means are -1 (underflow).
  EXPECT_EQ(out.file->Get<TH1>("tune/fAveTClose")->GetBinContent(0), 2);
  EXPECT_EQ(out.file->Get<TH1>("tune/fPEnoise")->GetEntries(), 2 * 3);
  EXPECT_EQ(out.file->Get<TH1>("tune/fPEphys")->GetEntries(), 2 * 10);
  // One set of four k-distance plots per event, as cycles 1 and 2 of the same names.
  for (const char* name : {"f2dist", "f3dist", "f4dist", "f5dist"})
    for (const char* cycle : {";1", ";2"}) {
      TH1* h = out.file->Get<TH1>((std::string("tune/") + name + cycle).c_str());
      ASSERT_NE(h, nullptr) << name << cycle;
      EXPECT_EQ(h->GetNbinsX(), 20001);
      EXPECT_EQ(h->GetEntries(), 13) << name;
      // Bin 1 holds the largest k-distance and the contents never rise.
      for (int b = 2; b <= 13; ++b) EXPECT_LE(h->GetBinContent(b), h->GetBinContent(b - 1)) << name << " " << b;
    }
  EXPECT_EQ(out.file->Get<TH1>("tune/f2dist;3"), nullptr);
}

// Pairs at the cuts: |dp| = 10 counts within 10 planes, |dt| = 1000 ns counts as close.
TEST(S4DParamCalc, PairCutsIncludeTheirEdges)
{
  const std::string path = testing::TempDir() + "tuner_edges.root";
  std::remove(path.c_str());
  {
    art::test::TestJob job(R"(
#include "Geometry/geometry.fcl"
BEGIN_PROLOG
table: { Epsilon: 1 MinPts: 2 UseLowPEPen: false PEPen: 0 DistPen: 100 OppViewPlanePen: 4 MinHitsPerView: 1 }
END_PROLOG
process_name: T
services: { Geometry: @local::standard_geometry_tiny Calibrator: {} TFileService: { fileName: ")" + path + R"(" } }
source: { module_type: EmptyEvent maxEvents: 1 }
physics: {
  producers: { calhit: { module_type: BoundaryHits }
               slicer: { module_type: Slicer4D CellHitInput: calhit DoNotSliceAnything: true
                         fd: @local::table nd: @local::table rozi: @local::table } }
  analyzers: { tune: { module_type: S4DParamCalc CellHitLabel: calhit SlicerLabel: slicer MakeKDistPlots: false
                       Epsilon: 3 MinPts: 4 UseLowPEPen: false PEPen: 0 DistPen: 100 OppViewPlanePen: 4 } }
  p: [calhit, slicer] e: [tune] trigger_paths: [p] end_paths: [e] })");
    testing::internal::CaptureStdout();
    try {
      job.run();
    }
    catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
    testing::internal::GetCapturedStdout();
  }
  std::unique_ptr<TFile> f(TFile::Open(path.c_str()));
  ASSERT_TRUE(f && f->IsOpen());
  struct Count {
    const char* name;
    double entries;
  } counts[] = {{"fDeltaT0", 3}, {"fDeltaT1", 2}, {"fDeltaX0", 1}, {"fDeltaX1", 1}, {"fDeltaZ0", 1}, {"fDeltaZ1", 1},
                {"fDeltaY0", 0}, {"fDeltaP0", 2}, {"fDeltaP1", 1}, {"fAvePClose", 3}, {"fPClose3", 3}};
  for (const auto& c : counts) {
    TH1* h = f->Get<TH1>((std::string("tune/") + c.name).c_str());
    ASSERT_NE(h, nullptr) << c.name;
    EXPECT_EQ(h->GetEntries(), c.entries) << c.name;
  }
  // Each hit has at most two opposite-view partners, so the third entry is the placeholder.
  TH1* p3 = f->Get<TH1>("tune/fPClose3");
  EXPECT_EQ(p3->GetBinContent(p3->GetNbinsX() + 1), 3);
}

TEST(S4DParamCalc, NoKDistPlotsWhenNotAsked)
{
  const Output out = RunJob("tunernokd", true, false);
  ASSERT_TRUE(out.file && out.file->IsOpen());
  EXPECT_EQ(out.file->Get<TH1>("tune/f2dist"), nullptr);
  EXPECT_NE(out.file->Get<TH1>("tune/fDeltaP0"), nullptr);
}

}  // namespace
