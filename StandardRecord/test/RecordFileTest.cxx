// The production record through the analysis file's record tree, read back by the C++ reader
// (RECORD_FILE, written by summary_record_file_writer): every record bit for bit with the
// invalid-operation trap on, the file's StreamerInfo lists every stored class's members in
// declaration order without a virtual-table pointer, and every leaf path the schema implies
// exists with its type.
#include <fenv.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "RecordWalk.h"
#include "RootIO/StreamerInfo.h"
#include "StandardRecord/StandardRecord.h"
#include "TBranchElement.h"
#include "TFile.h"
#include "TTree.h"

namespace {

struct InvalidTrap {
  InvalidTrap() { feenableexcept(FE_INVALID); }
  ~InvalidTrap() { fedisableexcept(FE_INVALID); }
};

const char* RecordFilePath() {
  const char* path = std::getenv("RECORD_FILE");
  return path ? path : "records.root";
}

const std::vector<zevtest::SchemaClass>& Schema() {
  static const auto schema = zevtest::LoadSchema();
  return schema;
}

bool IsVector(const std::string& type) { return type.rfind("std::vector<", 0) == 0; }
std::string ElementOf(const std::string& type) { return type.substr(12, type.size() - 13); }
bool IsRecord(const std::string& type) { return type.rfind("zev::SR", 0) == 0 || type == "zev::StandardRecord"; }

struct LeafPath {
  std::string path;
  int streamerType;  ///< basic type code; 0 for a collection's count branch or a nested vector
  bool count, nested;
};

/// The leaf branches the split layout gives the record, from the schema alone: record members
/// become nodes, a vector of records a count branch and one branch per element member (record
/// members of the elements flattened), vectors nested in a collection one whole branch, 3- and
/// 4-vectors ROOT's members.
void SchemaLeaves(const std::string& cls, const std::string& prefix, bool inCollection, std::vector<LeafPath>& out) {
  for (const auto& f : zevtest::FindClass(Schema(), cls).fields) {
    const std::string path = prefix + "." + f.name;
    if (f.type == "TVector3") {
      for (const char* c : {".fX", ".fY", ".fZ"}) out.push_back({path + c, 8, false, false});
    } else if (f.type == "TLorentzVector") {
      for (const char* c : {".fP.fX", ".fP.fY", ".fP.fZ", ".fE"}) out.push_back({path + c, 8, false, false});
    } else if (IsVector(f.type) && inCollection) {
      out.push_back({path, 0, false, true});
    } else if (IsVector(f.type)) {
      out.push_back({path, 0, true, false});
      SchemaLeaves(ElementOf(f.type), path, true, out);
    } else if (IsRecord(f.type)) {
      SchemaLeaves(f.type, path, inCollection, out);
    } else {
      out.push_back({path, zevtest::BasicCode(f.type), false, false});
    }
  }
}

class RecordFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(fFile.IsZombie()) << RecordFilePath();
    fTree = fFile.Get<TTree>("recTree");
    ASSERT_NE(fTree, nullptr);
  }
  TFile fFile{RecordFilePath()};
  TTree* fTree = nullptr;
};

TEST_F(RecordFile, RecordsReadBackBitExactWithTheInvalidTrapOn) {
  ASSERT_EQ(fTree->GetEntries(), 5);
  zev::StandardRecord* rec = nullptr;
  ASSERT_EQ(fTree->SetBranchAddress("rec", &rec), 0);
  InvalidTrap trap;
  for (Long64_t i = 0; i < fTree->GetEntries(); ++i) {
    ASSERT_GT(fTree->GetEntry(i), 0);
    ASSERT_NE(rec, nullptr);
    zev::StandardRecord expected;
    zevtest::SeededRecord(unsigned(i), &expected);
    EXPECT_EQ(zevtest::Differences(zevtest::Leaves("zev::StandardRecord", rec),
                                   zevtest::Leaves("zev::StandardRecord", &expected)),
              std::vector<std::string>{})
        << "record " << i;
  }
  // Record 0 is fresh: its start values come back as they were, signalling NaNs unquietened.
  ASSERT_GT(fTree->GetEntry(0), 0);
  const zev::StandardRecord fresh;
  EXPECT_EQ(zevtest::Leaves("zev::StandardRecord", rec), zevtest::Leaves("zev::StandardRecord", &fresh));
}

// Every class the record holds is listed with its members in declaration order (the eleven
// polymorphic ones too: no virtual-table pointer among their elements); the five classes no
// member holds are not in the file.
TEST_F(RecordFile, StreamerInfoListsEveryStoredClassInDeclarationOrder) {
  int listed = 0;
  for (const auto& c : Schema()) {
    const ROOT::IO::StreamerInfo* info = fFile.FindStreamerInfo(c.name.c_str());
    if (c.Has("unreachable")) {
      EXPECT_EQ(info, nullptr) << c.name;
      continue;
    }
    ASSERT_NE(info, nullptr) << c.name;
    ++listed;
    std::vector<std::string> got, want;
    for (const auto& e : info->fElements) got.push_back(e.fName);
    for (const auto& f : c.fields) want.push_back(f.name);
    EXPECT_EQ(got, want) << c.name;
  }
  EXPECT_EQ(listed, 48);
}

TEST_F(RecordFile, EveryLeafPathOfTheSchemaExistsWithItsType) {
  std::vector<LeafPath> leaves;
  SchemaLeaves("zev::StandardRecord", "rec", false, leaves);
  std::set<std::string> paths;
  for (const LeafPath& l : leaves) {
    paths.insert(l.path);
    auto* b = dynamic_cast<TBranchElement*>(fTree->GetBranch(l.path.c_str()));
    ASSERT_NE(b, nullptr) << l.path;
    if (l.count) {
      EXPECT_EQ(b->GetType(), 4) << l.path << " (count branch)";
    } else if (l.nested) {
      EXPECT_EQ(b->GetType(), 41) << l.path << " (a nested vector, whole in one branch)";
      EXPECT_FALSE(b->GetSubBranches().size()) << l.path;
    } else {
      EXPECT_EQ(b->GetStreamerType(), l.streamerType) << l.path;
    }
  }
  for (const char* named : {"rec.hdr.run", "rec.sel.remid.nmuid", "rec.trk.kalman.stop.fX", "rec.mc.nu.beam.tv.fX",
                            "rec.mc.nu.prim", "rec.mc.nu.michel", "rec.mc.cosmic.michel", "rec.mc.gen.fParticleList",
                            "rec.mc.allgen.fParticleList", "rec.mc.gen.fVertex.fP.fX", "rec.vtx.elastic.png3D"})
    EXPECT_TRUE(paths.count(named)) << named;

  // And nothing else: the tree's leaf branches are exactly these.
  std::set<std::string> inTree;
  std::function<void(TBranch*)> collect = [&](TBranch* b) {
    auto* e = dynamic_cast<TBranchElement*>(b);
    if (b->GetSubBranches().empty() || (e && e->GetType() == 4)) inTree.insert(b->GetName());
    for (TBranch* s : b->GetSubBranches()) collect(s);
  };
  for (TObject* o : *fTree->GetListOfBranches()) collect(static_cast<TBranch*>(o));
  EXPECT_EQ(inTree, paths);
  std::printf("recTree holds %zu leaf branches (%zu counts of collections)\n", paths.size(),
              size_t(std::count_if(leaves.begin(), leaves.end(), [](const LeafPath& l) { return l.count; })));
}

}  // namespace
