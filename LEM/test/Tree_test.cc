// The library event tree: round trips, weighting on reading, refused entries, and libraries
// assembled from the three tree files.
#include <gtest/gtest.h>

#include <cfenv>

#include <cmath>
#include <memory>

#include "LEM/func/EventSummary.h"
#include "LEM/func/FindMatches.h"
#include "LEM/func/Library.h"
#include "LEM/func/LibraryFiles.h"
#include "LEM/test/LemTestUtil.h"

#include "TFile.h"
#include "TTree.h"
#include "cetlib_except/exception.h"

using namespace lem;

namespace {

EventSummary Truthful(int k) {
  EventSummary s = lemtest::Summary({{64, 128, 4 + k}, {65, 120, 9}, {70, 3, 16}, {66, 200, 1}}, {13, 2212, 111});
  s.run = 1000 + k;
  s.subrun = 2;
  s.event = 30 + k;
  s.pdg = k % 2 ? 12 : 14;
  s.origPdg = 14;
  s.ccnc = k % 3 == 2;
  s.mode = 3;
  s.trueEVis = 1.5 + k;
  s.y = 0.3;
  s.trueVtxPlane = 64;
  s.trueVtxCell = 127;
  s.trueVtxCellOther = -2;
  s.photL0 = 12.5;
  s.photE1 = 0.25;
  return s;
}

/// Writes the summaries into dir/name as "makelib/tree".
void WriteTree(const std::string& path, const std::vector<EventSummary>& evs) {
  lemtest::RawCharges raw;
  TFile f(path.c_str(), "RECREATE");
  f.mkdir("makelib")->cd();
  auto* t = new TTree("tree", "tree");
  EventSummary::InitToTree(t);
  for (const auto& e : evs) e.ToTree(t);
  t->Write();
}

TEST(LibraryTree, RoundTripAndWeightingOnRead) {
  lemtest::TempDir dir;
  const EventSummary empty = lemtest::Summary({});
  WriteTree(dir / "t.root", {Truthful(0), empty});
  TFile f((dir / "t.root").c_str());
  TTree* t = nullptr;
  t = dynamic_cast<TTree*>(f.Get("makelib/tree"));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->GetListOfBranches()->GetEntries(), 22);
  EventSummary::InitFromTree(t);
  const EventSummary want = Truthful(0);
  for (bool enrich : {false, true}) {
    lemtest::RawCharges raw;
    const EventSummary got = EventSummary::FromTree(t, 0, enrich);
    ASSERT_EQ(got.nhits, want.nhits);
    for (int k = 0; k < got.nhits; ++k) {
      EXPECT_EQ(got.hits[k].cellIdx, want.hits[k].cellIdx);
      EXPECT_EQ(got.hits[k].pecorr, want.hits[k].pecorr);
      EXPECT_EQ(got.hits[k].partIdx, want.hits[k].partIdx);
    }
    ASSERT_EQ(got.nParts, 3);
    EXPECT_EQ(got.partPdgs[2], 111);
    EXPECT_EQ(got.id, -1);
    EXPECT_EQ(got.enrich, enrich);
    EXPECT_EQ(got.run, 1000);
    EXPECT_EQ(got.event, 30);
    EXPECT_EQ(got.pdg, 14);
    EXPECT_EQ(got.trueVtxCellOther, -2);
    EXPECT_EQ(got.photL0, 12.5);
    EXPECT_EQ(got.photE1, 0.25);
    EXPECT_EQ(got.totalPE, want.totalPE);
  }
  const EventSummary sq = EventSummary::FromTree(t, 0, false);  // default charge power 0.5
  double sum = 0;
  for (int k = 0; k < sq.nhits; ++k) {
    EXPECT_FLOAT_EQ(sq.hits[k].pecorr, std::sqrt(want.hits[k].pecorr));
    sum += sq.hits[k].pecorr;
  }
  EXPECT_DOUBLE_EQ(sq.totalPE, sum);
  const EventSummary e = EventSummary::FromTree(t, 1, false);
  EXPECT_EQ(e.nhits, 0);
  EXPECT_EQ(e.totalPE, 0);
}

/// A tree with the library's branches but larger buffers, to hold what the writer never makes.
void WriteRawEntry(const std::string& path, int nhits, int nParts, float charge) {
  TFile f(path.c_str(), "RECREATE");
  f.mkdir("makelib")->cd();
  auto* t = new TTree("tree", "tree");
  static int I[20];
  static double D[6];
  static std::vector<unsigned short> cell(70000, 5);
  static std::vector<float> q(70000);
  static std::vector<unsigned char> part(70000, 0);
  static std::vector<int> pdgs(300, 11);
  std::fill(q.begin(), q.end(), charge);
  int k = 0;
  for (const char* n : {"run", "subrun", "event", "pdg", "origpdg", "ccnc", "mode"})
    t->Branch(n, &I[k++], (std::string(n) + "/I").c_str());
  t->Branch("trueEVis", &D[0], "trueEVis/D");
  t->Branch("y", &D[1], "y/D");
  I[k] = nhits;
  t->Branch("nhits", &I[k++], "nhits/I");
  t->Branch("cellIdx", cell.data(), "cellIdx[nhits]/s");
  t->Branch("pecorr", q.data(), "pecorr[nhits]/F");
  t->Branch("partIdx", part.data(), "partIdx[nhits]/b");
  for (const char* n : {"trueVtxPlane", "trueVtxCell", "trueVtxCellOther"})
    t->Branch(n, &I[k++], (std::string(n) + "/I").c_str());
  I[k] = nParts;
  t->Branch("nParts", &I[k++], "nParts/I");
  t->Branch("partPdgs", pdgs.data(), "partPdgs[nParts]/I");
  int d = 2;
  for (const char* n : {"photL0", "photL1", "photE0", "photE1"}) t->Branch(n, &D[d++], (std::string(n) + "/D").c_str());
  t->Fill();
  t->Write();
}

TEST(LibraryTree, RefusesEntriesItCannotHold) {
  struct Case {
    const char* what;
    int nhits, nParts;
    float charge;
    const char* message;
  } cases[] = {
      {"too many hits", 65536, 2, 1.f, "\"nhits\" 65536"},
      {"too many particles", 3, 256, 1.f, "\"nParts\" 256"},
      {"zero charge", 3, 1, 0.f, "pecorr > 0"},
      {"negative charge", 3, 1, -2.f, "pecorr > 0"},
  };
  lemtest::TempDir dir;
  for (const Case& c : cases) {
    const std::string path = dir / "bad.root";
    WriteRawEntry(path, c.nhits, c.nParts, c.charge);
    TFile f(path.c_str());
    TTree* t = nullptr;
    t = dynamic_cast<TTree*>(f.Get("makelib/tree"));
    ASSERT_TRUE(t) << c.what;
    EventSummary::InitFromTree(t);
    try {
      EventSummary::FromTree(t, 0, false);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const cet::exception& e) {
      const std::string m = e.what();
      EXPECT_NE(m.find(c.message), std::string::npos) << c.what << ": " << m;
      EXPECT_NE(m.find("bad.root"), std::string::npos) << c.what << ": " << m;
      EXPECT_NE(m.find("entry 0"), std::string::npos) << c.what << ": " << m;
    }
  }
}

TEST(LibraryFromTrees, SlicesWeightsAndSummary) {
  lemtest::TempDir dir;
  std::vector<EventSummary> sig, bkg, enr;
  for (int k = 0; k < 4; ++k) {
    EventSummary s = Truthful(k);
    s.pdg = 12;
    s.ccnc = 0;
    sig.push_back(s);
  }
  for (int k = 0; k < 4; ++k) {
    EventSummary s = Truthful(10 + k);
    s.ccnc = k % 2;  // NC: weight 1; CC numu: 1 - s
    s.pdg = k == 3 ? 12 : 14;
    bkg.push_back(s);
  }
  for (int k = 0; k < 2; ++k) enr.push_back(Truthful(20 + k));
  WriteTree(dir / "lem_hist_sig.root", sig);
  WriteTree(dir / "lem_hist_bkg.root", bkg);
  WriteTree(dir / "lem_hist_enrich.root", enr);

  std::unique_ptr<Library> whole(Library::FromTrees(dir.path, 0, 1, 1));
  ASSERT_EQ(whole->NEvents(), 10u);
  EXPECT_EQ(whole->Summary().N, 10);
  EXPECT_EQ(whole->Summary().totEnrich, 2);
  EXPECT_EQ(whole->Summary().nTrueNC, 1);  // bkg k = 1 (14 -> 14)
  EXPECT_EQ(whole->Summary().nSwapNC, 1);  // bkg k = 3 (14 -> 12)
  double sigW = 0, bkgW = 0;
  for (unsigned i = 0; i < 10; ++i) {
    const MatchableEvent& e = whole->Event(int(i));
    EXPECT_EQ(e.enrich, i >= 8);
    EXPECT_EQ(e.weight, i >= 8 ? 1 : Library::SimpleSurvivalProb(e));
    if (i < 8) (e.IsSig() ? sigW : bkgW) += e.weight;
    EXPECT_EQ(whole->DownsampledEvent(int(i)).selfEnergy, e.selfEnergy);
  }
  EXPECT_DOUBLE_EQ(whole->Summary().totSig, sigW);
  EXPECT_DOUBLE_EQ(whole->Summary().totBkg, bkgW);
  // Three parts of ten entries: 3, 3 and 4 events starting at 0, 3 and 6.
  const int sizes[] = {3, 3, 4}, starts[] = {0, 3, 6};
  for (int part = 0; part < 3; ++part) {
    std::unique_ptr<Library> l(Library::FromTrees(dir.path, part, 3, 1));
    EXPECT_EQ(int(l->NEvents()), sizes[part]);
    EXPECT_EQ(l->Summary().N, sizes[part]);
    EXPECT_EQ(l->Event(0).event, whole->Event(starts[part]).event);
  }
  EXPECT_DEATH(Library::FromTrees(dir.path, 0, 20, 1), "N > 0");
  EXPECT_THROW(Library::FromTrees(dir.path + "/nowhere", 0, 1, 1), cet::exception);
  // A file without "makelib/tree".
  { TFile f((dir / "lem_hist_bkg.root").c_str(), "RECREATE"); }
  try {
    Library::FromTrees(dir.path, 0, 1, 1);
    ADD_FAILURE() << "accepted a file without the tree";
  } catch (const cet::exception& e) {
    EXPECT_NE(std::string(e.what()).find("lem_hist_bkg.root"), std::string::npos) << e.what();
  }
}

TEST(LibraryFromTrees, PackedAndMappedBackGivesTheSameEventsAndSearches) {
  const std::string r = lemtest::InChild([] {
    lemtest::TempDir dir;
    for (const char* f : {"lem_hist_sig.root", "lem_hist_bkg.root", "lem_hist_enrich.root"}) {
      std::vector<EventSummary> evs;
      for (int k = 0; k < 5; ++k) evs.push_back(Truthful(k + 7 * int(evs.size()) + int(std::string(f).size())));
      WriteTree(dir / f, evs);
    }
    std::unique_ptr<Library> mem(Library::FromTrees(dir.path, 0, 1, 1));
    char* base = lemtest::FreeRange(16 << 20);
    WriteLibraryFile(*mem, dir / "map.bin", base, 1);
    FindMatchesAlg mapped(Library::FromMMapAt(dir / "map.bin", base, false, ""), nullptr);
    const Library& m = *mapped.GetLibrary();
    if (m.NEvents() != 15 || m.Summary().totEnrich != 5) return std::string("summary");
    for (int i = 0; i < 15; ++i) {
      const MatchableEvent &a = mem->Event(i), &b = m.Event(i);
      if (a.nhits != b.nhits || a.selfEnergy != b.selfEnergy || a.weight != b.weight || a.enrich != b.enrich ||
          a.run != b.run || a.nParts != b.nParts || a.partPdgs[2] != b.partPdgs[2])
        return "event " + std::to_string(i);
      for (int k = 0; k < a.nhits; ++k)
        if (a.hits[k].cellIdx != b.hits[k].cellIdx || a.hits[k].pecorr != b.hits[k].pecorr) return "hit of " + std::to_string(i);
    }
    FindMatchesAlg inMemory(mem.release(), nullptr);
    for (int i = 0; i < 15; i += 4) {
      const auto x = inMemory.FindMatches(m.Event(i), kMaxNumMatches, 2), y = mapped.FindMatches(m.Event(i), kMaxNumMatches, 2);
      if (x.size() != y.size()) return std::string("list sizes");
      for (size_t k = 0; k < x.size(); ++k)
        if (x[k].energy != y[k].energy || x[k].headSeqNo != y[k].headSeqNo || x[k].qfrac != y[k].qfrac)
          return "search of " + std::to_string(i);
    }
    return std::string();
  });
  EXPECT_EQ(r, "");
}

TEST(LibraryWeights, SurvivalProbability) {
  const double s = std::pow(std::sin(2.4117345 / 2.0), 2);
  struct Case {
    int pdg, orig, ccnc;
    double want;
  } cases[] = {{12, 14, 0, s},       {-14, -14, 0, 1 - s}, {12, 12, 0, 0}, {14, 14, 1, 1},
               {16, 14, 1, 1},       {14, 12, 0, 0.05 * s}, {16, 14, 0, 0}, {-16, -16, 0, 0}};
  for (const Case& c : cases) {
    EventSummary e;
    e.pdg = c.pdg;
    e.origPdg = c.orig;
    e.ccnc = c.ccnc;
    e.trueEVis = 2;
    EXPECT_DOUBLE_EQ(Library::SimpleSurvivalProb(e), c.want) << c.pdg << " " << c.orig << " " << c.ccnc;
  }
  // No visible energy (or a negative one): the oscillation's average, sin^2 = 1/2, without an
  // invalid operation (the sine of infinity) or a division by zero.
  struct Zero {
    int pdg, orig, ccnc;
    double eVis, want;
  } zeros[] = {{12, 14, 0, 0.0, 0.5}, {14, 14, 0, -0.0, 0.5}, {14, 12, 0, 0.0, 0.025}, {14, 14, 1, 0.0, 1},
               {12, 14, 0, -1.0, 0.5}};
  for (const Zero& c : zeros) {
    EventSummary e;
    e.pdg = c.pdg;
    e.origPdg = c.orig;
    e.ccnc = c.ccnc;
    e.trueEVis = c.eVis;
    std::feclearexcept(FE_ALL_EXCEPT);
    EXPECT_DOUBLE_EQ(Library::SimpleSurvivalProb(e), c.want) << c.pdg << " " << c.orig << " at " << c.eVis;
    EXPECT_FALSE(std::fetestexcept(FE_INVALID | FE_DIVBYZERO)) << c.pdg << " " << c.orig << " at " << c.eVis;
  }
}

}  // namespace
