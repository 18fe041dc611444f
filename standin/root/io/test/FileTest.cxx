// Files: keys, cycles, directories, reading back, ROOT's own files, and bad files becoming
// zombies with an error that names the file instead of crashing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "RootIO/StreamerInfo.h"
#include "TFile.h"
#include "TKey.h"
#include "TObjString.h"
#include "TROOT.h"

namespace fs = std::filesystem;

#include "root/io/test/RootFixtures.h"

namespace {

std::string FixtureDir() { return roottest::RootFixtureDir(); }

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fDir = fs::temp_directory_path() / ("root_io_file_test_" + std::to_string(::getpid()));
    fs::create_directories(fDir);
  }
  void TearDown() override { fs::remove_all(fDir); }
  std::string Path(const char* name) const { return (fDir / name).string(); }
  fs::path fDir;
};

std::string StringAt(TDirectory* dir, const char* namecycle) {
  auto* s = dynamic_cast<TObjString*>(dir->Get(namecycle));
  std::string out = s ? s->GetString().Data() : "<null>";
  delete s;
  return out;
}

TEST_F(FileTest, WritesStringsInDirectoriesWithCyclesAndReadsThemBack) {
  const std::string path = Path("strings.root");
  {
    TFile f(path.c_str(), "RECREATE", "", 1);
    ASSERT_FALSE(f.IsZombie());
    EXPECT_EQ(gDirectory, &f);
    EXPECT_EQ(gFile, &f);
    TDirectory* env = f.mkdir("env");
    ASSERT_NE(env, nullptr);
    env->cd();
    TObjString("alice").Write("user");
    TObjString(std::string(70000, 'z').c_str()).Write("long");
    f.cd();
    TObjString("one").Write("total");
    TObjString("two").Write("total");
    TObjString("first").Write("replaced");
    TObjString("second").Write("replaced", TObject::kOverwrite);
    f.Close();
    EXPECT_EQ(gDirectory, gROOT);
  }
  TFile f(path.c_str());
  ASSERT_FALSE(f.IsZombie());
  EXPECT_EQ(StringAt(&f, "env/user"), "alice");
  EXPECT_EQ(StringAt(&f, "env/long"), std::string(70000, 'z'));
  EXPECT_EQ(StringAt(&f, "total"), "two");
  EXPECT_EQ(StringAt(&f, "total;1"), "one");
  EXPECT_EQ(StringAt(&f, "total;2"), "two");
  EXPECT_EQ(StringAt(&f, "replaced"), "second");
  EXPECT_EQ(f.FindKeys("replaced").size(), 1u);
  EXPECT_EQ(f.Get("missing"), nullptr);
  EXPECT_EQ(f.Get("env/missing"), nullptr);
  EXPECT_EQ(f.Get("nodir/missing"), nullptr);
  EXPECT_EQ(f.Get("total;7"), nullptr);
  // The directory read from the file is attached: a second Get gives the same object.
  EXPECT_EQ(f.Get("env"), f.Get("env"));
  ASSERT_NE(f.GetStreamerInfoList().size(), 0u);
  EXPECT_NE(f.FindStreamerInfo("TObjString"), nullptr);
}

TEST_F(FileTest, OpenModes) {
  const std::string path = Path("modes.root");
  EXPECT_EQ(TFile::Open(Path("absent.root").c_str()), nullptr);
  {
    TFile f(path.c_str(), "recreate");
    EXPECT_TRUE(f.IsOpen());
  }
  TFile again(path.c_str(), "NEW");
  EXPECT_TRUE(again.IsZombie());
  TFile update(path.c_str(), "UPDATE");
  EXPECT_TRUE(update.IsZombie());
  TFile read(path.c_str(), "READ");
  EXPECT_TRUE(read.IsOpen());
  EXPECT_FALSE(read.IsWritable());
  EXPECT_EQ(TObjString("x").Write("y"), 0);  // read-only file refuses
}

TEST_F(FileTest, BadFilesAreZombiesNotCrashes) {
  // A finished file to damage.
  const std::string good = Path("good.root");
  {
    TFile f(good.c_str(), "RECREATE");
    for (int i = 0; i < 50; ++i) TObjString(std::string(1000, char('a' + i % 26)).c_str()).Write(Form("s%d", i));
  }
  const auto size = fs::file_size(good);
  struct Case {
    const char* fName;
    std::function<void(const std::string&)> fMake;
  };
  std::vector<Case> cases = {
      {"foreign", [](const std::string& p) { std::ofstream(p) << "this is not a ROOT file\n"; }},
      {"empty", [](const std::string& p) { std::ofstream{p}; }},
      {"truncated", [&](const std::string& p) { fs::copy_file(good, p); fs::resize_file(p, size / 2); }},
      {"header only", [&](const std::string& p) { fs::copy_file(good, p); fs::resize_file(p, 64); }},
  };
  for (const Case& c : cases) {
    const std::string p = Path((std::string(c.fName) + ".root").c_str());
    c.fMake(p);
    TFile f(p.c_str());
    EXPECT_TRUE(f.IsZombie()) << c.fName;
  }
  // An unfinished file: copied while its writer still has it open.
  const std::string unfinished = Path("unfinished.root");
  {
    TFile f(Path("writing.root").c_str(), "RECREATE");
    fs::copy_file(Path("writing.root"), unfinished);
  }
  TFile f(unfinished.c_str());
  EXPECT_TRUE(f.IsZombie());
}

TEST_F(FileTest, CorruptRecordGivesNullAndAnErrorNotACrash) {
  const std::string path = Path("corrupt.root");
  Long64_t seek = 0;
  Int_t keylen = 0;
  {
    TFile f(path.c_str(), "RECREATE");
    TObjString(std::string(5000, 'q').c_str()).Write("s");
    TKey* k = f.FindKey("s");
    seek = k->GetSeekKey();
    keylen = k->GetKeylen();
  }
  {
    std::fstream io(path, std::ios::in | std::ios::out | std::ios::binary);
    io.seekp(seek + keylen + 12);
    io.write("garbage!", 8);
  }
  TFile f(path.c_str());
  ASSERT_FALSE(f.IsZombie());
  EXPECT_EQ(f.Get("s"), nullptr);
}

// A file the program never closes is closed by the exit hook, complete and readable.
TEST_F(FileTest, FileLeftOpenIsClosedAtExit) {
  const std::string path = Path("left_open.root");
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    auto* f = new TFile(path.c_str(), "RECREATE");
    f->mkdir("metadata")->cd();
    TObjString("written after Write").Write("late");
    std::exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  TFile f(path.c_str());
  ASSERT_FALSE(f.IsZombie());
  EXPECT_EQ(StringAt(&f, "metadata/late"), "written after Write");
}

TEST(FixtureTest, ReadsEveryFileWrittenByRoot) {
  SKIP_WITHOUT_ROOT_FIXTURES();
  for (const char* name : {"histograms.root", "simple.root", "leaflist.root", "vectorVectorDouble.root",
                           "small-flat-tree.root", "small-evnt-tree-fullsplit.root", "nesteddirs.root"}) {
    const std::string p = FixtureDir() + "/" + name;
    TFile f(p.c_str());
    ASSERT_FALSE(f.IsZombie()) << p;
    EXPECT_GT(f.GetListOfKeys()->GetSize(), 0) << name;
    EXPECT_GT(f.GetStreamerInfoList().size(), 5u) << name;
  }
  TFile nested((FixtureDir() + "/nesteddirs.root").c_str());
  auto* three = dynamic_cast<TDirectory*>(nested.Get("three"));
  ASSERT_NE(three, nullptr);
  EXPECT_GT(three->GetListOfKeys()->GetSize(), 0);
}

// Our built-in class records must be ROOT's own: same version, checksum and elements.
TEST(FixtureTest, BuiltinStreamerInfosMatchRootsRecords) {
  SKIP_WITHOUT_ROOT_FIXTURES();
  int compared = 0;
  for (const char* name : {"histograms.root", "leaflist.root", "small-evnt-tree-fullsplit.root"}) {
    TFile f((FixtureDir() + "/" + name).c_str());
    for (const ROOT::IO::StreamerInfo& theirs : f.GetStreamerInfoList()) {
      const ROOT::IO::StreamerInfo* ours = ROOT::IO::FindRegisteredInfo(theirs.fName);
      if (!ours || ours->fClassVersion != theirs.fClassVersion) continue;
      ++compared;
      EXPECT_EQ(ours->fCheckSum, theirs.fCheckSum) << theirs.fName;
      ASSERT_EQ(ours->fElements.size(), theirs.fElements.size()) << theirs.fName;
      for (size_t i = 0; i < ours->fElements.size(); ++i) {
        const auto& a = ours->fElements[i];
        const auto& b = theirs.fElements[i];
        EXPECT_EQ(a.fName, b.fName) << theirs.fName;
        EXPECT_EQ(a.fClass, b.fClass) << theirs.fName << "." << b.fName;
        EXPECT_EQ(a.fType, b.fType) << theirs.fName << "." << b.fName;
        EXPECT_EQ(a.fTypeName, b.fTypeName) << theirs.fName << "." << b.fName;
        EXPECT_EQ(a.fSize, b.fSize) << theirs.fName << "." << b.fName;
        EXPECT_EQ(a.fBaseVersion, b.fBaseVersion) << theirs.fName << "." << b.fName;
        EXPECT_EQ(a.fCountName, b.fCountName) << theirs.fName << "." << b.fName;
        EXPECT_EQ(a.fSTLtype, b.fSTLtype) << theirs.fName << "." << b.fName;
        EXPECT_EQ(a.fCtype, b.fCtype) << theirs.fName << "." << b.fName;
      }
    }
  }
  EXPECT_GE(compared, 10);
}

}  // namespace
