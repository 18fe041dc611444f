// Trees: every branch style written and read back bit-exact, baskets over several keys,
// type checks of SetBranchAddress, and ROOT's own trees read with the values JSROOT reads.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include "TFile.h"
#include "TChain.h"
#include "TNtuple.h"
#include "TROOT.h"
#include "TLorentzVector.h"
#include "TTree.h"
#include "TVector3.h"

namespace fs = std::filesystem;

#include "root/io/test/RootFixtures.h"

namespace {

std::string FixtureDir() { return roottest::RootFixtureDir(); }

std::string TempPath(const char* name) {
  return (fs::temp_directory_path() / (std::string("root_tree_test_") + std::to_string(::getpid()) + "_" + name)).string();
}

#pragma pack(push, 1)
struct Header {
  Int_t run;
  Int_t subrun;
  Double_t x;
  Bool_t flag;
};
#pragma pack(pop)

uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

TEST(TreeTest, EveryBranchStyleRoundTripsBitExact) {
  const std::string path = TempPath("styles.root");
  const int n = 3000;  // several baskets at buffer 1600
  float snan;
  const uint32_t snanBits = 0x7FA00000u;
  std::memcpy(&snan, &snanBits, 4);
  {
    TFile f(path.c_str(), "RECREATE");
    auto* t = new TTree("t", "all styles");  // owned by the file
    Header h{};
    UChar_t offset = 0;
    Bool_t good = false;
    Double_t pair[2] = {};
    Int_t nhits = 0;
    Float_t pecorr[16] = {};
    ULong64_t big = 0;
    std::vector<float> vf;
    std::vector<std::vector<int>> vvi;
    std::vector<double>* vdp = new std::vector<double>;
    t->Branch("hdr", &h, "run/I:subrun/I:x/D:flag/O", 1600);
    t->Branch("offset", &offset, 1600);
    t->Branch("good", &good, 1600);
    t->Branch("pair[2]", pair, 1600);
    t->Branch("nhits", &nhits, "nhits/I", 1600);
    t->Branch("pecorr", pecorr, "pecorr[nhits]/F", 1600);
    t->Branch("spilltimesec", &big, "spillsimtesec/l", 1600);
    t->Branch("vf", &vf, 1600);
    t->Branch("vvi", &vvi, 1600);
    t->Branch("vdp", &vdp, 1600);
    for (int i = 0; i < n; ++i) {
      h = {i, i % 7, i * 0.5, i % 2 == 0};
      offset = UChar_t(i % 256);
      good = i % 3 == 0;
      pair[0] = i;
      pair[1] = -i;
      nhits = i % 17 == 16 ? 0 : i % 16;
      for (int k = 0; k < nhits; ++k) pecorr[k] = k == 0 ? snan : float(i + k);
      big = 0xFFFFFFFF00000000ull + ULong64_t(i);
      vf.assign(size_t(i % 5), float(i));
      vvi.assign(size_t(i % 3), std::vector<int>(size_t(i % 4), i));
      vdp->assign(size_t(i % 2), -1.0 * i);
      t->Fill();
    }
    EXPECT_EQ(t->GetEntries(), n);
    t->Write();
    delete vdp;
    f.Close();
  }
  TFile f(path.c_str());
  ASSERT_FALSE(f.IsZombie());
  auto* t = f.Get<TTree>("t");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetEntries(), n);
  EXPECT_GT(t->GetBranch("offset")->GetWriteBasket(), 1);
  EXPECT_EQ(t->GetLeaf("nhits")->GetMaximum(), 15);
  EXPECT_STREQ(t->GetBranch("spilltimesec")->GetLeaves().front()->GetName(), "spillsimtesec");
  Header h{};
  UChar_t offset = 0;
  Bool_t good = false;
  Double_t pair[2] = {};
  Int_t nhits = 0;
  Float_t pecorr[16] = {};
  ULong64_t big = 0;
  std::vector<float>* vf = nullptr;
  std::vector<std::vector<int>>* vvi = nullptr;
  std::vector<double>* vdp = nullptr;
  EXPECT_EQ(t->SetBranchAddress("hdr", &h), 0);
  EXPECT_EQ(t->SetBranchAddress("offset", &offset), 0);
  EXPECT_EQ(t->SetBranchAddress("good", &good), 0);
  EXPECT_EQ(t->SetBranchAddress("pair", pair), 0);
  EXPECT_EQ(t->SetBranchAddress("nhits", &nhits), 0);
  EXPECT_EQ(t->SetBranchAddress("pecorr", pecorr), 0);
  EXPECT_EQ(t->SetBranchAddress("spilltimesec", &big), 0);
  EXPECT_EQ(t->SetBranchAddress("vf", &vf), 0);
  EXPECT_EQ(t->SetBranchAddress("vvi", &vvi), 0);
  EXPECT_EQ(t->SetBranchAddress("vdp", &vdp), 0);
  for (int i = 0; i < n; ++i) {
    ASSERT_GT(t->GetEntry(i), 0) << i;
    ASSERT_EQ(h.run, i);
    ASSERT_EQ(h.subrun, i % 7);
    ASSERT_EQ(h.x, i * 0.5);
    ASSERT_EQ(h.flag, i % 2 == 0);
    ASSERT_EQ(offset, UChar_t(i % 256));
    ASSERT_EQ(good, i % 3 == 0);
    ASSERT_EQ(pair[1], -i);
    const int expectHits = i % 17 == 16 ? 0 : i % 16;
    ASSERT_EQ(nhits, expectHits);
    for (int k = 0; k < nhits; ++k) {
      ASSERT_EQ(Bits(pecorr[k]), k == 0 ? snanBits : Bits(float(i + k))) << i << " " << k;
    }
    ASSERT_EQ(big, 0xFFFFFFFF00000000ull + ULong64_t(i));
    ASSERT_EQ(*vf, std::vector<float>(size_t(i % 5), float(i)));
    ASSERT_EQ(*vvi, std::vector<std::vector<int>>(size_t(i % 3), std::vector<int>(size_t(i % 4), i)));
    ASSERT_EQ(*vdp, std::vector<double>(size_t(i % 2), -1.0 * i));
  }
  // Out of range: nothing read, buffers unchanged.
  h.run = -42;
  EXPECT_EQ(t->GetEntry(n), 0);
  EXPECT_EQ(h.run, -42);
}

TEST(TreeTest, VectorBranchesSplitIntoCoordinates) {
  const std::string path = TempPath("v3.root");
  {
    TFile f(path.c_str(), "RECREATE");
    auto* t = new TTree("t", "");
    TVector3 v;
    TLorentzVector* p4 = new TLorentzVector;
    t->Branch("vtx", &v);
    t->Branch("p4", &p4);
    for (int i = 0; i < 20; ++i) {
      v.SetXYZ(i, -i, 0.5 * i);
      p4->SetPxPyPzE(i, 1, 2, 10.0 + i);
      t->Fill();
    }
    t->Write();
    delete p4;
  }
  TFile f(path.c_str());
  auto* t = f.Get<TTree>("t");
  ASSERT_NE(t, nullptr);
  EXPECT_NE(t->GetBranch("vtx.fX"), nullptr);
  EXPECT_NE(t->GetBranch("p4.fP.fZ"), nullptr);
  TVector3* v = nullptr;
  TLorentzVector* p4 = nullptr;
  ASSERT_EQ(t->SetBranchAddress("vtx", &v), 0);
  ASSERT_EQ(t->SetBranchAddress("p4", &p4), 0);
  t->GetEntry(13);
  EXPECT_EQ(v->X(), 13);
  EXPECT_EQ(v->Z(), 6.5);
  EXPECT_EQ(p4->T(), 23);
  EXPECT_EQ(p4->Vect().X(), 13);
}

TEST(TreeTest, SetBranchAddressRefusesWrongTypesAndUnknownBranches) {
  TTree t("mem", "in memory");
  Float_t x = 1;
  t.Branch("x", &x);
  Int_t wrong = 0;
  EXPECT_EQ(t.SetBranchAddress("x", &wrong), TTree::kMismatch);
  EXPECT_EQ(t.SetBranchAddress("nope", &x), TTree::kMissingBranch);
  std::vector<float>* v = nullptr;
  EXPECT_EQ(t.SetBranchAddress("x", &v), TTree::kMismatch);
  EXPECT_EQ(t.SetBranchAddress("x", &x), TTree::kMatch);
}

TEST(TreeTest, TreeUnderRootStaysInMemoryAndReadsBack) {
  gROOT->cd();
  TTree t("scratch", "");
  EXPECT_EQ(t.GetDirectory(), gROOT);
  Int_t v = 0;
  t.Branch("v", &v, 200);
  for (v = 0; v < 500; ++v) t.Fill();
  t.FlushBaskets();
  Int_t r = -1;
  t.SetBranchAddress("v", &r);
  t.GetEntry(321);
  EXPECT_EQ(r, 321);
}

TEST(TreeTest, NtupleHasOneFloatColumnPerVariable) {
  const std::string path = TempPath("nt.root");
  {
    TFile f(path.c_str(), "RECREATE");
    auto* nt = new TNtuple("cellnt", "cells", "ipl:icell:iview:x:y:z");
    for (int i = 0; i < 10; ++i) nt->Fill(i, 2 * i, 1, 0.5, 1.5, 2.5);
    nt->Write();
    f.Write();  // a second cycle, as the file service does after a module's own Write
  }
  TFile f(path.c_str());
  auto* nt = dynamic_cast<TNtuple*>(f.Get("cellnt"));
  ASSERT_NE(nt, nullptr);
  EXPECT_EQ(f.FindKeys("cellnt").size(), 2u);
  EXPECT_EQ(nt->GetNvar(), 6);
  nt->GetEntry(7);
  EXPECT_EQ(nt->GetArgs()[1], 14.f);
  EXPECT_EQ(nt->GetArgs()[5], 2.5f);
}

// Values as JSROOT reads them from the files ROOT wrote.
TEST(FixtureTreeTest, ReadsRootsLeafListAndTypedTrees) {
  SKIP_WITHOUT_ROOT_FIXTURES();
  {
    TFile f((FixtureDir() + "/leaflist.root").c_str());
    auto* t = f.Get<TTree>("tree");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->GetEntries(), 5);
#pragma pack(push, 1)
    struct {
      Double_t x;
      Int_t y;
      Char_t z;
    } s{};
#pragma pack(pop)
    ASSERT_EQ(t->SetBranchAddress("leaflist", &s), 0);
    const double xs[] = {1.1, 2.2, 3.3, 4.0, 5.5};
    for (int i = 0; i < 5; ++i) {
      t->GetEntry(i);
      EXPECT_DOUBLE_EQ(s.x, xs[i]);
      EXPECT_EQ(s.y, i + 1);
      EXPECT_EQ(s.z, "abcde"[i]);
    }
  }
  {
    TFile f((FixtureDir() + "/small-flat-tree.root").c_str());
    auto* t = f.Get<TTree>("tree");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->GetEntries(), 100);
    Int_t i32 = 0;
    Double_t f64 = 0;
    Int_t arr[10] = {};
    char str[32] = {};
    ASSERT_EQ(t->SetBranchAddress("Int32", &i32), 0);
    ASSERT_EQ(t->SetBranchAddress("Float64", &f64), 0);
    ASSERT_EQ(t->SetBranchAddress("ArrayInt32", arr), 0);
    ASSERT_EQ(t->SetBranchAddress("Str", str), 0);
    t->GetEntry(42);
    EXPECT_EQ(i32, 42);
    EXPECT_EQ(f64, 42.0);
    EXPECT_EQ(arr[9], 42);
    EXPECT_STREQ(str, "evt-042");
  }
}

// A class split by ROOT (no dictionary here): member branches read into plain buffers.
TEST(FixtureTreeTest, ReadsMembersOfASplitClassWrittenByRoot) {
  SKIP_WITHOUT_ROOT_FIXTURES();
  TFile f((FixtureDir() + "/small-evnt-tree-fullsplit.root").c_str());
  auto* t = f.Get<TTree>("tree");
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->GetEntries(), 100);
  Int_t i32 = 0, n = 0;
  Double_t f64 = 0;
  Short_t arr[10] = {};
  Short_t slice[16] = {};
  char str[32] = {};
  ASSERT_EQ(t->SetBranchAddress("I32", &i32), 0);
  ASSERT_EQ(t->SetBranchAddress("F64", &f64), 0);
  ASSERT_EQ(t->SetBranchAddress("ArrayI16[10]", arr), 0);
  ASSERT_EQ(t->SetBranchAddress("N", &n), 0);
  ASSERT_EQ(t->SetBranchAddress("SliceI16", slice), 0);
  ASSERT_EQ(t->SetBranchAddress("Str", str), 0);
  Float_t wrong = 0;
  EXPECT_EQ(t->SetBranchAddress("I32", &wrong), TTree::kMismatch);
  ASSERT_GT(t->GetEntry(42), 0);
  EXPECT_EQ(i32, 42);
  EXPECT_EQ(f64, 42.0);
  EXPECT_EQ(arr[9], 42);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(slice[0], 42);
  EXPECT_EQ(slice[1], 42);
  EXPECT_STREQ(str, "evt-042");
}

}  // namespace

namespace {

TEST(ChainTest, ReadsTreesOfSeveralFilesAsOne) {
  const int counts[] = {5, 0, 7, 4};
  std::vector<std::string> paths;
  int value = 0;
  for (int f = 0; f < 4; ++f) {
    paths.push_back(TempPath(("chain" + std::to_string(f) + ".root").c_str()));
    TFile file(paths.back().c_str(), "RECREATE");
    file.mkdir("makelib")->cd();
    auto* t = new TTree("tree", "");
    Int_t nhits = 0;
    Float_t pe[64];
    t->Branch("nhits", &nhits, "nhits/I");
    t->Branch("pecorr", pe, "pecorr[nhits]/F");
    for (int i = 0; i < counts[f]; ++i, ++value) {
      nhits = value % 5;
      for (int k = 0; k < nhits; ++k) pe[k] = float(value);
      t->Fill();
    }
    t->Write();
  }
  TChain chain("makelib/tree");
  chain.Add(paths[0].c_str());
  chain.Add(paths[1].c_str());
  EXPECT_EQ(chain.GetEntries(), 5);
  chain.Add(paths[2].c_str());
  chain.Add(paths[3].c_str());
  EXPECT_EQ(chain.GetEntries(), 16);
  EXPECT_EQ(chain.Add(TempPath("missing.root").c_str()), 0);
  Int_t nhits = 0;
  Float_t pe[65536];
  ASSERT_EQ(chain.SetBranchAddress("nhits", &nhits), 0);
  ASSERT_EQ(chain.SetBranchAddress("pecorr", pe), 0);
  for (int e = 0; e < 16; ++e) {
    ASSERT_GT(chain.GetEntry(e), 0) << e;
    ASSERT_EQ(nhits, e % 5) << e;
    if (nhits) {
      ASSERT_EQ(pe[nhits - 1], float(e)) << e;
    }
  }
  EXPECT_EQ(chain.GetTreeNumber(), 3);
  EXPECT_EQ(chain.GetEntry(16), 0);
}

}  // namespace

// Leaf lists bound to a struct: ROOT packs the leaves without padding, so a struct whose
// layout differs is reported when the branch is made (its values would be garbled).
namespace leaflist {
struct Ints { Int_t run, subrun, event; };
struct DoubleThenInts { Double_t x; Int_t run, event; };
struct DoubleThenInt { Double_t x; Int_t run; };  // padding at the end only
struct IntThenDouble { Int_t run; Double_t x; };   // x at 8 in the struct, 4 in the leaf list
struct Short { Int_t run; };                       // the leaf list is longer than the struct
#pragma pack(push, 1)
struct PackedIntThenDouble { Int_t run; Double_t x; };
#pragma pack(pop)
}  // namespace leaflist

struct LeafListCase {
  const char* fLeaves;
  std::function<TBranch*(TTree&, const char*)> fBranch;
  bool fWarns;
};

class LeafListSizeTest : public testing::TestWithParam<LeafListCase> {};

template <class T>
std::function<TBranch*(TTree&, const char*)> BranchOf() {
  return [](TTree& t, const char* leaves) {
    static T object{};
    return t.Branch("b", &object, leaves);
  };
}

TEST_P(LeafListSizeTest, WarnsWhenTheStructLayoutDiffers) {
  const LeafListCase& c = GetParam();
  TTree t("t", "leaf lists");
  t.SetDirectory(nullptr);
  testing::internal::CaptureStderr();
  ASSERT_NE(c.fBranch(t, c.fLeaves), nullptr);
  const std::string err = testing::internal::GetCapturedStderr();
  if (c.fWarns) {
    EXPECT_NE(err.find("Warning in <TTree::Branch>: branch b:"), std::string::npos) << err;
  } else {
    EXPECT_EQ(err, "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Structs, LeafListSizeTest,
    testing::Values(LeafListCase{"run/I:subrun/I:event/I", BranchOf<leaflist::Ints>(), false},
                    LeafListCase{"x/D:run/I:event/I", BranchOf<leaflist::DoubleThenInts>(), false},
                    LeafListCase{"x/D:run/I", BranchOf<leaflist::DoubleThenInt>(), false},
                    LeafListCase{"run/I:x/D", BranchOf<leaflist::PackedIntThenDouble>(), false},
                    LeafListCase{"run/I:x/D", BranchOf<leaflist::IntThenDouble>(), true},
                    LeafListCase{"run/I:x/D", BranchOf<leaflist::Short>(), true},
                    LeafListCase{"run/I:subrun/I", BranchOf<leaflist::Ints>(), true},
                    // No size known: a plain address and the address of a first member.
                    LeafListCase{"run/I:x/D",
                                 [](TTree& t, const char* leaves) {
                                   static leaflist::IntThenDouble s{};
                                   return t.Branch("b", static_cast<void*>(&s), leaves);
                                 },
                                 false},
                    LeafListCase{"run/I:subrun/I:event/I",
                                 [](TTree& t, const char* leaves) {
                                   static leaflist::Ints s{};
                                   return t.Branch("b", &s.run, leaves);
                                 },
                                 false}));
