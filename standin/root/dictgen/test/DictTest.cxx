// A generated dictionary: a class with a base, private members of every supported kind,
// a transient member and a counted array, written as a key and in tree branches and read back
// equal; its StreamerInfo lists members in declaration order.
#include <gtest/gtest.h>

#include <filesystem>

#include "DictTestClasses.h"
#include "RootIO/Codec.h"
#include "RootIO/StreamerInfo.h"
#include "TFile.h"
#include "TTree.h"

namespace fs = std::filesystem;

namespace {

std::string TempPath(const char* name) {
  return (fs::temp_directory_path() / (std::string("root_dictgen_test_") + std::to_string(::getpid()) + name)).string();
}

TEST(DictTest, StreamerInfoFollowsTheHeader) {
  const ROOT::IO::StreamerInfo* info = ROOT::IO::FindRegisteredInfo("dictest::Record");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->fClassVersion, 3);
  std::vector<std::string> names;
  for (const auto& e : info->fElements) names.push_back(e.fName);
  const std::vector<std::string> expected = {"dictest::Base", "fE", "fView", "fLabel", "fHits", "fGrid", "fMap",
                                             "fSet", "fPos", "fN", "fCounted", "fArr", "fBig"};
  EXPECT_EQ(names, expected);
  EXPECT_EQ(info->Find("fView")->fTypeName, "dictest::View_t");
  EXPECT_EQ(info->Find("fHits")->fTypeName, "vector<dictest::Hit>");
  EXPECT_EQ(info->Find("fGrid")->fTypeName, "vector<vector<float> >");
  EXPECT_EQ(info->Find("fCounted")->fCountName, "fN");
  EXPECT_EQ(info->Find("fPos")->fType, ROOT::IO::kObject);
  EXPECT_NE(ROOT::IO::FindCodec("vector<dictest::Record>"), nullptr);
  EXPECT_NE(ROOT::IO::FindCodec("map<int,float>"), nullptr);
}

TEST(DictTest, ObjectsRoundTripAsKeysAndBranches) {
  const std::string path = TempPath("d.root");
  {
    TFile f(path.c_str(), "RECREATE");
    dictest::Record r;
    r.Fill(7);
    ASSERT_GT(f.WriteObjectAny(&r, "dictest::Record", "rec"), 0);
    auto* t = new TTree("t", "records");
    dictest::Record* rp = new dictest::Record;
    std::vector<dictest::Record> many;
    t->Branch("rec", "dictest::Record", &rp, 32000, 99);
    t->Branch("many", &many);
    for (int i = 0; i < 40; ++i) {
      rp->Fill(i);
      many.assign(size_t(i % 3), *rp);
      t->Fill();
    }
    t->Write();
    delete rp;
  }
  TFile f(path.c_str());
  auto* r = static_cast<dictest::Record*>(f.GetObjectChecked("rec", "dictest::Record"));
  ASSERT_NE(r, nullptr);
  dictest::Record expect;
  expect.Fill(7);
  EXPECT_TRUE(*r == expect);
  delete r;
  auto* t = f.Get<TTree>("t");
  ASSERT_NE(t, nullptr);
  dictest::Record* rp = nullptr;
  std::vector<dictest::Record>* many = nullptr;
  ASSERT_EQ(t->SetBranchAddress("rec", &rp), 0);
  ASSERT_EQ(t->SetBranchAddress("many", &many), 0);
  for (int i = 0; i < 40; ++i) {
    ASSERT_GT(t->GetEntry(i), 0);
    expect.Fill(i);
    ASSERT_TRUE(*rp == expect) << i;
    ASSERT_EQ(many->size(), size_t(i % 3));
    for (const auto& m : *many) ASSERT_TRUE(m == expect);
  }
  ASSERT_NE(f.FindStreamerInfo("dictest::Record"), nullptr);
  ASSERT_NE(f.FindStreamerInfo("dictest::Hit"), nullptr);
}

// A record of an older class version is read by member name: kept members are read, the
// removed one is skipped, the new one keeps its default.
TEST(DictTest, OlderClassVersionIsReadByMemberName) {
  using namespace ROOT::IO;
  const std::string path = TempPath("evolve.root");
  {
    TFile f(path.c_str(), "RECREATE");
    ClassCodec v1;
    v1.fName = "dictest::Evolving";
    v1.fVersion = 1;
    v1.fWrite = [](TBufferFile& b, const void*) {
      UInt_t c = b.WriteVersion(1);
      b.Write<Int_t>(7);        // fA
      b.Write<Double_t>(2.5);   // fOld, gone in version 2
      b.Write<Float_t>(1.25f);  // fB
      b.SetByteCount(c);
    };
    v1.fDescribe = [](StreamerInfoSet& set) {
      set.Add(MakeInfo("dictest::Evolving", 1,
                       {Basic("fA", kInt, "int"), Basic("fOld", kDouble, "double"), Basic("fB", kFloat, "float")}));
    };
    int dummy = 0;
    ASSERT_NE(f.WriteRecord(v1, &dummy, "old", "", ""), nullptr);
  }
  TFile f(path.c_str());
  auto* e = static_cast<dictest::Evolving*>(f.GetObjectChecked("old", "dictest::Evolving"));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->A(), 7);
  EXPECT_EQ(e->B(), 1.25f);
  EXPECT_EQ(e->Name(), "default");
  delete e;
}

// The same for an unsplit branch whose entries were written with version 1.
class TreeWithCodec : public TTree {
 public:
  using TTree::TTree;
  TBranch* BranchWith(const char* name, const ROOT::IO::ClassCodec* codec, void* obj) {
    return BranchObject(name, codec, codec->fName.c_str(), obj, kFALSE, 32000, 0);
  }
};

TEST(DictTest, OlderClassVersionInABranchIsReadByMemberName) {
  using namespace ROOT::IO;
  const std::string path = TempPath("evolve_branch.root");
  static ClassCodec v1;
  v1.fName = "dictest::Evolving";
  v1.fVersion = 1;
  v1.fWrite = [](TBufferFile&, const void*) {};
  v1.fWriteBody = [](TBufferFile& b, const void* p) {
    b.Write<Int_t>(*static_cast<const int*>(p));  // fA
    b.Write<Double_t>(0.5);                       // fOld, gone in version 2
    b.Write<Float_t>(2.5f);                       // fB
  };
  v1.fDescribe = [](StreamerInfoSet& set) {
    set.Add(MakeInfo("dictest::Evolving", 1,
                     {Basic("fA", kInt, "int"), Basic("fOld", kDouble, "double"), Basic("fB", kFloat, "float")}));
  };
  {
    TFile f(path.c_str(), "RECREATE");
    auto* t = new TreeWithCodec("t", "");
    int a = 0;
    ASSERT_NE(t->BranchWith("ev", &v1, &a), nullptr);
    for (a = 0; a < 3; ++a) t->Fill();
    t->FlushBaskets();
    f.UseClass(v1);
    ASSERT_GT(f.WriteObjectAny(static_cast<TTree*>(t), "TTree", "t"), 0);  // the test class has no dictionary
  }
  TFile f(path.c_str());
  auto* t = f.Get<TTree>("t");
  ASSERT_NE(t, nullptr);
  dictest::Evolving* e = nullptr;
  ASSERT_EQ(t->SetBranchAddress("ev", &e), 0);
  ASSERT_GT(t->GetEntry(2), 0);
  EXPECT_EQ(e->A(), 2);
  EXPECT_EQ(e->B(), 2.5f);
  EXPECT_EQ(e->Name(), "default");
}

TEST(DictTest, SplitBranchesRoundTrip) {
  const std::string path = TempPath("split.root");
  auto fill = [](dictest::Summary& s, int i) {
    s.run = i;
    s.xy[0] = 0.5f * i;
    s.xy[1] = -1.0f * i;
    s.tag = std::string(size_t(i % 4), 't');
    s.vals.assign(size_t(i % 3), float(i));
    s.best.fX = float(i) + 0.25f;
    s.best.fPlane = 2 * i;
    s.best.fGood = i % 2 == 0;
    s.view = i % 2 ? dictest::kY : dictest::kX;
    s.big = 0xFFFFFFFFFFFFull + unsigned(i);
    s.hits.clear();
    for (int k = 0; k < i % 4; ++k) s.hits.push_back(dictest::Hit{float(k) + 0.5f, i * 10 + k, k % 2 == 1});
    s.tracks.clear();
    for (int k = 0; k < i % 3; ++k) {
      dictest::Track tr;
      tr.len = float(i + k);
      tr.name = std::string(size_t(k + 1), 'n');
      tr.dedx.assign(size_t(i % 5), 0.25f * k);
      tr.start.SetXYZ(i, k, -1);
      s.tracks.push_back(tr);
    }
    s.trk.kalman = s.tracks;
    s.trk.nkalman = int(s.tracks.size());
  };
  {
    TFile f(path.c_str(), "RECREATE");
    auto* t = new TTree("sum", "split");
    auto* s = new dictest::Summary;
    t->Branch("s", "dictest::Summary", &s, 1600, 99);
    ASSERT_NE(t->GetBranch("s.best.fPlane"), nullptr);
    ASSERT_NE(t->GetBranch("s.xy[2]"), nullptr);
    ASSERT_NE(t->GetBranch("s.hits.fPlane"), nullptr);
    ASSERT_NE(t->GetBranch("s.tracks.dedx"), nullptr);
    ASSERT_NE(t->GetBranch("s.trk.kalman.len"), nullptr);
    for (int i = 0; i < 500; ++i) {
      fill(*s, i);
      t->Fill();
    }
    t->Write();
    delete s;
  }
  TFile f(path.c_str());
  auto* t = f.Get<TTree>("sum");
  ASSERT_NE(t, nullptr);
  dictest::Summary* s = nullptr;
  ASSERT_EQ(t->SetBranchAddress("s", &s), 0);
  dictest::Summary e;
  for (int i = 0; i < 500; ++i) {
    ASSERT_GT(t->GetEntry(i), 0);
    fill(e, i);
    ASSERT_EQ(s->run, e.run);
    ASSERT_EQ(s->xy[1], e.xy[1]);
    ASSERT_EQ(s->tag, e.tag);
    ASSERT_EQ(s->vals, e.vals);
    ASSERT_EQ(s->best.fX, e.best.fX);
    ASSERT_EQ(s->best.fPlane, e.best.fPlane);
    ASSERT_EQ(s->best.fGood, e.best.fGood);
    ASSERT_EQ(s->view, e.view);
    ASSERT_EQ(s->big, e.big);
    ASSERT_EQ(s->tracks.size(), e.tracks.size());
    for (size_t k = 0; k < e.tracks.size(); ++k) {
      ASSERT_EQ(s->tracks[k].len, e.tracks[k].len);
      ASSERT_EQ(s->tracks[k].name, e.tracks[k].name);
      ASSERT_EQ(s->tracks[k].dedx, e.tracks[k].dedx);
      ASSERT_EQ(s->tracks[k].start, e.tracks[k].start);
    }
    ASSERT_EQ(s->trk.nkalman, e.trk.nkalman);
    ASSERT_EQ(s->trk.kalman.size(), e.trk.kalman.size());
    for (size_t k = 0; k < e.trk.kalman.size(); ++k) ASSERT_EQ(s->trk.kalman[k].dedx, e.trk.kalman[k].dedx);
    ASSERT_EQ(s->hits.size(), e.hits.size());
    for (size_t k = 0; k < e.hits.size(); ++k) {
      ASSERT_EQ(s->hits[k].fX, e.hits[k].fX);
      ASSERT_EQ(s->hits[k].fPlane, e.hits[k].fPlane);
      ASSERT_EQ(s->hits[k].fGood, e.hits[k].fGood);
    }
  }
}

}  // namespace
