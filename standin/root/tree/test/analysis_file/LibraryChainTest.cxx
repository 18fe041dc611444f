// The template-matching library read as one chain: three files (signal, background, enriched)
// each holding "makelib/tree" with the library's 22 branches, read through one process-wide set
// of buffers of the library's capacities (65536 hits, 256 particle codes). The entry count is
// right after two files and after three, entries read across file boundaries in both directions,
// and an entry filling the whole hit capacity comes back whole.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TChain.h"
#include "TFile.h"
#include "TTree.h"

namespace {

constexpr int kMaxHits = 65536;
constexpr int kMaxParts = 256;

/// The library's transfer buffers: one variable per scalar branch, arrays of the capacities.
struct Buffers {
  Int_t run, subrun, event, pdg, origpdg, ccnc, mode;
  Double_t trueEVis, y;
  Int_t nhits;
  UShort_t cellIdx[kMaxHits];
  Float_t pecorr[kMaxHits];
  UChar_t partIdx[kMaxHits];
  Int_t trueVtxPlane, trueVtxCell, trueVtxCellOther;
  Int_t nParts;
  Int_t partPdgs[kMaxParts];
  Double_t photL0, photL1, photE0, photE1;
};

/// Every branch in the library's order: name, buffer, leaf list (null: typed scalar).
struct BranchSpec {
  const char* fName;
  void* (*fAddress)(Buffers&);
  const char* fLeafList;
};
#define ONYX_MEMBER(m) [](Buffers& b) -> void* { return &b.m; }
#define ONYX_ARRAY(m) [](Buffers& b) -> void* { return b.m; }
const BranchSpec kBranches[] = {
    {"run", ONYX_MEMBER(run), "run/I"},
    {"subrun", ONYX_MEMBER(subrun), "subrun/I"},
    {"event", ONYX_MEMBER(event), "event/I"},
    {"pdg", ONYX_MEMBER(pdg), "pdg/I"},
    {"origpdg", ONYX_MEMBER(origpdg), "origpdg/I"},
    {"ccnc", ONYX_MEMBER(ccnc), "ccnc/I"},
    {"mode", ONYX_MEMBER(mode), "mode/I"},
    {"trueEVis", ONYX_MEMBER(trueEVis), "trueEVis/D"},
    {"y", ONYX_MEMBER(y), "y/D"},
    {"nhits", ONYX_MEMBER(nhits), "nhits/I"},
    {"cellIdx", ONYX_ARRAY(cellIdx), "cellIdx[nhits]/s"},
    {"pecorr", ONYX_ARRAY(pecorr), "pecorr[nhits]/F"},
    {"partIdx", ONYX_ARRAY(partIdx), "partIdx[nhits]/b"},
    {"trueVtxPlane", ONYX_MEMBER(trueVtxPlane), "trueVtxPlane/I"},
    {"trueVtxCell", ONYX_MEMBER(trueVtxCell), "trueVtxCell/I"},
    {"trueVtxCellOther", ONYX_MEMBER(trueVtxCellOther), "trueVtxCellOther/I"},
    {"nParts", ONYX_MEMBER(nParts), "nParts/I"},
    {"partPdgs", ONYX_ARRAY(partPdgs), "partPdgs[nParts]/I"},
    {"photL0", ONYX_MEMBER(photL0), "photL0/D"},
    {"photL1", ONYX_MEMBER(photL1), "photL1/D"},
    {"photE0", ONYX_MEMBER(photE0), "photE0/D"},
    {"photE1", ONYX_MEMBER(photE1), "photE1/D"},
};
#undef ONYX_MEMBER
#undef ONYX_ARRAY

/// Hit count of global entry `g`: small in the first file, larger in the second, the whole
/// capacity once in the third.
int HitsOf(int g, int file) {
  if (file == 2 && g % 10 == 3) return kMaxHits;
  return file == 0 ? g % 4 : (g * 37) % 3000;
}

void Fill(Buffers& b, int g, int file) {
  b.run = 1000 + file;
  b.subrun = g % 3;
  b.event = g;
  b.pdg = g % 2 ? 14 : -12;
  b.origpdg = 12;
  b.ccnc = g % 2;
  b.mode = g % 5;
  b.trueEVis = 0.25 * g;
  b.y = 1.0 / (g + 1);
  b.nhits = HitsOf(g, file);
  for (int k = 0; k < b.nhits; ++k) {
    b.cellIdx[k] = UShort_t(g + k);
    b.pecorr[k] = Float_t(k) * 0.5f + Float_t(g);
    b.partIdx[k] = UChar_t(k % 251);
  }
  b.trueVtxPlane = g;
  b.trueVtxCell = -g;
  b.trueVtxCellOther = 2 * g;
  b.nParts = file == 2 && g % 10 == 3 ? kMaxParts : g % 7;
  for (int k = 0; k < b.nParts; ++k) b.partPdgs[k] = 2212 + k + g;
  b.photL0 = g;
  b.photL1 = -g;
  b.photE0 = 0.5 * g;
  b.photE1 = -0.5 * g;
}

/// First differing field of global entry `g`, or "" when all match.
std::string Mismatch(const Buffers& got, int g, int file) {
  static Buffers want;
  Fill(want, g, file);
  if (got.run != want.run || got.subrun != want.subrun || got.event != want.event || got.pdg != want.pdg ||
      got.origpdg != want.origpdg || got.ccnc != want.ccnc || got.mode != want.mode)
    return "integers";
  if (got.trueEVis != want.trueEVis || got.y != want.y) return "trueEVis/y";
  if (got.nhits != want.nhits) return "nhits " + std::to_string(got.nhits);
  for (int k = 0; k < want.nhits; ++k)
    if (got.cellIdx[k] != want.cellIdx[k] || got.pecorr[k] != want.pecorr[k] || got.partIdx[k] != want.partIdx[k])
      return "hit " + std::to_string(k);
  if (got.trueVtxPlane != want.trueVtxPlane || got.trueVtxCell != want.trueVtxCell ||
      got.trueVtxCellOther != want.trueVtxCellOther)
    return "vertex";
  if (got.nParts != want.nParts) return "nParts " + std::to_string(got.nParts);
  for (int k = 0; k < want.nParts; ++k)
    if (got.partPdgs[k] != want.partPdgs[k]) return "particle " + std::to_string(k);
  if (got.photL0 != want.photL0 || got.photL1 != want.photL1 || got.photE0 != want.photE0 ||
      got.photE1 != want.photE1)
    return "photons";
  return "";
}

class LibraryChainTest : public ::testing::Test {
 protected:
  static constexpr int kEntries[3] = {25, 40, 14};  // signal, background, enriched

  static void SetUpTestSuite() {
    auto b = std::make_unique<Buffers>();
    int g = 0;
    for (int file = 0; file < 3; ++file) {
      fPaths[file] = (std::filesystem::temp_directory_path() /
                      ("anafile_lem_" + std::to_string(::getpid()) + "_" + kSamples[file] + ".root"))
                         .string();
      TFile f(fPaths[file].c_str(), "RECREATE", "", 1);
      f.mkdir("makelib")->cd();
      auto* t = new TTree("tree", "tree");
      for (const BranchSpec& s : kBranches) t->Branch(s.fName, s.fAddress(*b), s.fLeafList, 32000);
      for (int i = 0; i < kEntries[file]; ++i, ++g) {
        Fill(*b, g, file);
        t->Fill();
      }
      t->Write();
    }
  }
  static void TearDownTestSuite() {
    for (const std::string& p : fPaths) std::filesystem::remove(p);
  }

  static int FileOf(int g) { return g < kEntries[0] ? 0 : g < kEntries[0] + kEntries[1] ? 1 : 2; }

  static constexpr const char* kSamples[3] = {"sig", "bkg", "enrich"};
  static inline std::string fPaths[3];
};

TEST_F(LibraryChainTest, EntryCountIsTheTotalAfterEachFile) {
  TChain chain("makelib/tree");
  EXPECT_EQ(chain.GetEntries(), 0);
  chain.Add(fPaths[0].c_str());
  chain.Add(fPaths[1].c_str());
  EXPECT_EQ(chain.GetEntries(), kEntries[0] + kEntries[1]);  // the library without enrichment
  chain.Add(fPaths[2].c_str());
  EXPECT_EQ(chain.GetEntries(), kEntries[0] + kEntries[1] + kEntries[2]);
  EXPECT_EQ(chain.GetNtrees(), 3);
}

TEST_F(LibraryChainTest, EveryBranchReadsThroughTheSharedBuffersAcrossFiles) {
  TChain chain("makelib/tree");
  for (const std::string& p : fPaths) chain.Add(p.c_str());
  auto b = std::make_unique<Buffers>();
  for (const BranchSpec& s : kBranches) ASSERT_EQ(chain.SetBranchAddress(s.fName, s.fAddress(*b)), 0) << s.fName;
  const int total = int(chain.GetEntries());
  for (int g = 0; g < total; ++g) {
    ASSERT_GT(chain.GetEntry(g), 0) << g;
    ASSERT_EQ(Mismatch(*b, g, FileOf(g)), "") << "entry " << g;
  }
  // Back and forth over the boundaries: the last entry of a file, then the first of the one before.
  const int order[] = {total - 1, 0, kEntries[0], kEntries[0] - 1, kEntries[0] + kEntries[1], 3, total - 1};
  for (int g : order) {
    ASSERT_GT(chain.GetEntry(g), 0) << g;
    ASSERT_EQ(Mismatch(*b, g, FileOf(g)), "") << "entry " << g;
  }
  // The entry that fills the hit and particle capacities comes back whole.
  int full = kEntries[0] + kEntries[1];
  while (HitsOf(full, 2) != kMaxHits) ++full;
  ASSERT_GT(chain.GetEntry(full), 0);
  EXPECT_EQ(b->nhits, kMaxHits);
  EXPECT_EQ(b->nParts, kMaxParts);
  EXPECT_EQ(Mismatch(*b, full, 2), "");
  EXPECT_EQ(chain.GetEntry(total), 0);  // past the end
}

}  // namespace
