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

}  // namespace
