// Split branches of records with base classes, member objects, TVector3/TLorentzVector and
// counted arrays, top level and inside a split collection: the layout ROOT gives them (branch
// types, element ids, classes, count branches) as read back from the file, and every entry
// read back bit-exact (signalling NaNs included) with the floating-point invalid trap on.
#include <gtest/gtest.h>

#include <fenv.h>

#include <filesystem>
#include <string>

#include "RootIO/Codec.h"
#include "SplitRecordsFill.h"
#include "TBranch.h"
#include "TBufferFile.h"
#include "TFile.h"
#include "TTree.h"

namespace {

std::string TempPath(const char* name) {
  return (std::filesystem::temp_directory_path() /
          (std::string("root_split_test_") + std::to_string(::getpid()) + "_" + name))
      .string();
}

// An object's persistent members as streamed: equal bytes mean equal bits, members by member.
std::string Bytes(const splittest::Event& e) {
  TBufferFile b(0);
  ROOT::IO::FindCodec("splittest::Event")->fWrite(b, &e);
  return std::string(b.Buffer(), b.Length());
}

constexpr int kEntries = 400;  // several baskets per branch at buffer 1000

// Writes the test tree once per process.
const std::string& SplitFile() {
  static const std::string path = [] {
    std::string p = TempPath("split.root");
    TFile f(p.c_str(), "RECREATE");
    auto* t = new TTree("t", "split records");
    auto* e = new splittest::Event;
    t->Branch("ev", "splittest::Event", &e, 1000, 99);
    for (int i = 0; i < kEntries; ++i) {
      splittest::FillEvent(*e, i);
      t->Fill();
    }
    t->Write();
    delete e;
    return p;
  }();
  return path;
}

struct LayoutCase {
  const char* fBranch;
  int fType;          // 0 member, 1 base node, 2 object node, 4 collection, 41 collection member
  int fStreamerType;
  const char* fClass;   // class whose StreamerInfo holds the element
  const char* fParent;
  const char* fCount;   // fBranchCount
  const char* fCount2;  // fBranchCount2
};

class SplitLayoutTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(SplitLayoutTest, BranchIsLaidOutAsRootDoes) {
  const LayoutCase& c = GetParam();
  TFile f(SplitFile().c_str());
  auto* t = f.Get<TTree>("t");
  ASSERT_NE(t, nullptr);
  auto* b = dynamic_cast<TBranchElement*>(t->GetBranch(c.fBranch));
  ASSERT_NE(b, nullptr) << c.fBranch;
  EXPECT_EQ(b->GetType(), c.fType);
  EXPECT_EQ(b->GetStreamerType(), c.fStreamerType);
  EXPECT_STREQ(b->GetClassName(), c.fClass);
  EXPECT_STREQ(b->GetParentName(), c.fParent);
  // The element index names the member in the holding class's StreamerInfo.
  const ROOT::IO::ClassCodec* holder = ROOT::IO::FindCodec(c.fClass);
  ASSERT_NE(holder, nullptr);
  std::string member = c.fBranch;
  member = member.substr(0, member.find('['));
  member = member.substr(member.rfind('.') + 1);
  bool found = false;
  for (const ROOT::IO::MemberCodec& m : holder->fMembers) {
    if (m.fName == member) {
      found = true;
      EXPECT_EQ(b->GetID(), m.fElementIndex);
    }
  }
  EXPECT_TRUE(found) << member << " in " << c.fClass;
  EXPECT_STREQ(b->GetBranchCount() ? b->GetBranchCount()->GetName() : "", c.fCount);
  EXPECT_STREQ(b->GetBranchCount2() ? b->GetBranchCount2()->GetName() : "", c.fCount2);
}

INSTANTIATE_TEST_SUITE_P(
    Records, SplitLayoutTest,
    testing::Values(
        // A base of the top object: a base-class node holding the base's members.
        LayoutCase{"ev.splittest::Base", 1, 0, "splittest::Event", "splittest::Event", "", ""},
        LayoutCase{"ev.splittest::Base.id", 0, 3, "splittest::Base", "splittest::Base", "", ""},
        LayoutCase{"ev.splittest::Base.weight", 0, 8, "splittest::Base", "splittest::Base", "", ""},
        // A member object with a base: an object node holding a base node whose members are
        // named without the base.
        LayoutCase{"ev.mid", 2, 62, "splittest::Event", "splittest::Event", "", ""},
        LayoutCase{"ev.mid.splittest::Base", 1, 0, "splittest::Mid", "splittest::Mid", "", ""},
        LayoutCase{"ev.mid.id", 0, 3, "splittest::Base", "splittest::Base", "", ""},
        LayoutCase{"ev.mid.energy", 0, 5, "splittest::Mid", "splittest::Mid", "", ""},
        LayoutCase{"ev.vtx", 2, 61, "splittest::Event", "splittest::Event", "", ""},
        LayoutCase{"ev.vtx.fY", 0, 8, "TVector3", "TVector3", "", ""},
        // A counted array is counted by its counter's branch; a fixed array names its length.
        LayoutCase{"ev.counted", 0, 43, "splittest::Event", "splittest::Event", "ev.n", ""},
        LayoutCase{"ev.arr[3]", 0, 28, "splittest::Event", "splittest::Event", "", ""},
        // The collection and its members: bases and member objects flattened, nested
        // containers whole, counted basic arrays with their counter as second count branch.
        LayoutCase{"ev.parts", 4, 300, "splittest::Event", "splittest::Event", "", ""},
        LayoutCase{"ev.parts.id", 41, 3, "splittest::Base", "splittest::Part", "ev.parts", ""},
        LayoutCase{"ev.parts.energy", 41, 5, "splittest::Mid", "splittest::Part", "ev.parts", ""},
        LayoutCase{"ev.parts.start.fX", 41, 8, "TVector3", "splittest::Part", "ev.parts", ""},
        LayoutCase{"ev.parts.p4.fP.fZ", 41, 8, "TVector3", "splittest::Part", "ev.parts", ""},
        LayoutCase{"ev.parts.p4.fE", 41, 8, "TLorentzVector", "splittest::Part", "ev.parts", ""},
        LayoutCase{"ev.parts.best.plane", 41, 2, "splittest::Hit", "splittest::Part", "ev.parts", ""},
        LayoutCase{"ev.parts.xy[2]", 41, 25, "splittest::Part", "splittest::Part", "ev.parts", ""},
        LayoutCase{"ev.parts.adc", 41, 42, "splittest::Part", "splittest::Part", "ev.parts", "ev.parts.nadc"},
        LayoutCase{"ev.parts.hits", 41, 501, "splittest::Part", "splittest::Part", "ev.parts", ""},
        LayoutCase{"ev.parts.dedx", 41, 300, "splittest::Part", "splittest::Part", "ev.parts", ""},
        LayoutCase{"ev.parts.tag", 41, 300, "splittest::Part", "splittest::Part", "ev.parts", ""}));

TEST(SplitTest, EveryEntryReadsBackBitExactWithTheInvalidTrapOn) {
  const std::string& path = SplitFile();
  feenableexcept(FE_INVALID);  // no floating-point operation may touch a value
  TFile f(path.c_str());
  auto* t = f.Get<TTree>("t");
  ASSERT_NE(t, nullptr);
  splittest::Event* e = nullptr;
  ASSERT_EQ(t->SetBranchAddress("ev", &e), 0);
  splittest::Event want;
  for (int i = 0; i < kEntries; ++i) {
    ASSERT_GT(t->GetEntry(i), 0);
    splittest::FillEvent(want, i);
    ASSERT_EQ(Bytes(*e), Bytes(want)) << "entry " << i;
  }
  fedisableexcept(FE_INVALID);
}

TEST(SplitTest, ReadingIntoAnObjectWithLongerArraysReplacesThem) {
  TFile f(SplitFile().c_str());
  auto* t = f.Get<TTree>("t");
  ASSERT_NE(t, nullptr);
  splittest::Event* e = new splittest::Event;
  ASSERT_EQ(t->SetBranchAddress("ev", &e), 0);
  splittest::Event want;
  for (int i : {7, 4, 3, 8, 0}) {  // counts and collection sizes shrink and grow
    ASSERT_GT(t->GetEntry(i), 0);
    splittest::FillEvent(want, i);
    ASSERT_EQ(Bytes(*e), Bytes(want)) << "entry " << i;
  }
  delete e;
}

}  // namespace
