#include "TolvBeam/TolvBeam.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using tolvbeam_ns::BeamFolder;
using tolvbeam_ns::TolvBeam;
using tolvdh_util_ns::WebAPIException;

namespace {

namespace fs = std::filesystem;

class SpillFile : public ::testing::Test {
protected:
  void SetUp() override
  {
    fDir = fs::temp_directory_path() /
           ("tolvbeam-test-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(fDir);
  }
  void TearDown() override { fs::remove_all(fDir); }

  std::string write(const std::string& name, const std::string& text)
  {
    const fs::path p = fDir / name;
    std::ofstream(p) << text;
    return p.string();
  }

  // Three spills of which the first two are equally near 100.25; the third is missing a device
  // and has an injected failure.
  std::string standard()
  {
    return write("spills.txt", "# test spills\n"
                               "onyx-beam-spills 1\n"
                               "100.0 E:TRTGTD 3.5\n"
                               "100.0 E:TR101D 3.4\n"
                               "100.0 E:VP121[] 0.1 0.2 -0.3\n"
                               "\n"
                               "100.5 E:TRTGTD 0.019\n"
                               "100.5 E:TR101D -0.2\n"
                               "101.0 E:TRTGTD 1e1\n"
                               "101.0 E:NSLINA !error read timed out\n"
                               "300.0 * !error service unavailable\n");
  }

  fs::path fDir;
};

TEST_F(SpillFile, ReadsTheNearestSpillWithinTheWindow)
{
  TolvBeam beam;
  auto folder = beam.getBeamFolder("Beam", "file:" + standard(), 1.0);
  EXPECT_EQ(folder->NSpills(), 4u);
  EXPECT_TRUE(folder->GetTimeList().empty());

  double pot = 0, fallback = 0;
  folder->GetNamedData(100.25, "E:TRTGTD,E:TR101D", &pot, &fallback);
  // 100.0 and 100.5 are both 0.25 s away: the earlier spill answers.
  EXPECT_EQ(pot, 3.5);
  EXPECT_EQ(fallback, 3.4);
  EXPECT_EQ(folder->GetTimeList(), (std::vector<double>{100.0, 100.5, 101.0}));

  folder->GetNamedData(100.4, "E:TRTGTD, E:TR101D", &pot, &fallback);
  EXPECT_EQ(pot, 0.019);
  EXPECT_EQ(fallback, -0.2);

  double when = 0;
  EXPECT_EQ(folder->GetNamedVector(99.5, "E:VP121[]", &when),
            (std::vector<double>{0.1, 0.2, -0.3}));
  EXPECT_EQ(when, 100.0);
  EXPECT_EQ(folder->GetTimeList(), (std::vector<double>{100.0, 100.5}));
  EXPECT_EQ(folder->GetNamedVector(101.9, "E:TRTGTD"), std::vector<double>{10.0});
}

// Every failed read throws WebAPIException, and GetNamedData writes nothing then.
TEST_F(SpillFile, FailedReads)
{
  TolvBeam beam;
  auto folder = beam.getBeamFolder("Beam", standard(), 1.0);
  struct Case {
    const char* what;
    double t;
    std::string names;
    std::string expected;  // part of the message
  };
  const std::vector<Case> cases = {
      {"no spill in the window", 200.0, "E:TRTGTD", "no spill of bundle 'Beam' within 1 s of 200"},
      {"device missing from the spill", 100.0, "E:NSLINA", "device 'E:NSLINA' has no reading"},
      {"injected device failure", 101.0, "E:NSLINA", "read timed out"},
      {"injected spill failure", 300.0, "E:TRTGTD", "service unavailable"},
      {"array read as a scalar", 100.0, "E:VP121[]", "holds 3 values"},
      {"empty name", 100.0, "E:TRTGTD,", "empty device name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    double value = -7;
    try {
      folder->GetNamedData(c.t, c.names, &value, &value);
      ADD_FAILURE() << "no exception";
    } catch (const WebAPIException& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
    EXPECT_EQ(value, -7);
  }
  double a = 0, b = 0, c = 0;
  EXPECT_THROW(folder->GetNamedData(100.0, "E:TRTGTD,E:TR101D", &a, &b, &c), WebAPIException);
  EXPECT_THROW(folder->GetNamedData(100.0, "E:TRTGTD,E:TR101D", &a), WebAPIException);
  EXPECT_THROW(folder->GetNamedVector(100.0, "E:TRTGTD,E:TR101D"), WebAPIException);
  EXPECT_THROW(folder->GetNamedVector(101.0, "E:NSLINA"), WebAPIException);
  // The time list follows the last read's window even when the read failed.
  EXPECT_THROW(folder->GetNamedData(200.0, "E:TRTGTD", &a), WebAPIException);
  EXPECT_TRUE(folder->GetTimeList().empty());
  // A WebAPIException is a std::logic_error.
  EXPECT_THROW(folder->GetNamedData(200.0, "E:TRTGTD", &a), std::logic_error);
}

// A missing or malformed file fails when the folder is made, naming the file and the line.
TEST_F(SpillFile, MalformedFiles)
{
  struct Case {
    const char* what;
    std::string text;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"empty file", "# only a comment\n", "is empty"},
      {"no header", "100.0 E:TRTGTD 1\n", "line 1: the first line must be \"onyx-beam-spills 1\""},
      {"other version", "onyx-beam-spills 2\n", "line 1: version 2 is not supported"},
      {"bad time", "onyx-beam-spills 1\nabc E:TRTGTD 1\n", "line 2: spill time 'abc'"},
      {"negative time", "onyx-beam-spills 1\n-1 E:TRTGTD 1\n", "line 2: spill time '-1'"},
      {"no device", "onyx-beam-spills 1\n100\n", "line 2: no device name"},
      {"no value", "onyx-beam-spills 1\n100 E:TRTGTD\n", "line 2: device 'E:TRTGTD' has no value"},
      {"bad value", "onyx-beam-spills 1\n#\n100 E:TRTGTD 1.5x\n", "line 3: value '1.5x'"},
      {"not finite", "onyx-beam-spills 1\n100 E:TRTGTD nan\n", "line 2: value 'nan'"},
      {"comma in name", "onyx-beam-spills 1\n100 E:A,E:B 1\n", "line 2: device name 'E:A,E:B'"},
      {"twice", "onyx-beam-spills 1\n100 E:A 1\n100.0 E:A 2\n", "line 3: device 'E:A' appears twice"},
      {"star with values", "onyx-beam-spills 1\n100 * 1\n", "line 2: device '*' only takes"},
  };
  TolvBeam beam;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = write("bad.txt", c.text);
    try {
      beam.getBeamFolder("Beam", path, 1.0);
      ADD_FAILURE() << "no exception";
    } catch (const WebAPIException& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(c.expected), std::string::npos) << what;
      EXPECT_NE(what.find(path), std::string::npos) << what;
    }
  }
}

TEST_F(SpillFile, URLsAndWindows)
{
  TolvBeam beam;
  const std::string path = standard();
  EXPECT_NO_THROW(beam.getBeamFolder("Beam", "file://" + path, 0.5));
  EXPECT_THROW(beam.getBeamFolder("Beam", "https://beamdb.example/data", 1.0), WebAPIException);
  EXPECT_THROW(beam.getBeamFolder("Beam", "", 1.0), WebAPIException);
  EXPECT_THROW(beam.getBeamFolder("Beam", path, 0.0), WebAPIException);
  EXPECT_THROW(beam.getBeamFolder("Beam", path, -1.0), WebAPIException);
  try {
    beam.getBeamFolder("Beam", (fDir / "missing.txt").string(), 1.0);
    ADD_FAILURE() << "no exception";
  } catch (const WebAPIException& e) {
    EXPECT_NE(std::string(e.what()).find("cannot open spill file"), std::string::npos);
  }
  // A relative name is found through FW_SEARCH_PATH.
  const char* old = std::getenv("FW_SEARCH_PATH");
  const std::string saved = old ? old : "";
  ::setenv("FW_SEARCH_PATH", ("/nonexistent:" + fDir.string()).c_str(), 1);
  EXPECT_EQ(TolvBeam::ResolveURL("file:spills.txt"), (fDir / "spills.txt").string());
  EXPECT_THROW(TolvBeam::ResolveURL("nothere.txt"), WebAPIException);
  if (old)
    ::setenv("FW_SEARCH_PATH", saved.c_str(), 1);
  else
    ::unsetenv("FW_SEARCH_PATH");
}

}  // namespace
