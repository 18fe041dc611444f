// The track-basis probe: result lines, exit status and the macro, with checks
// made to fail.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BreakPointFitter/func/TrackBasisProbe.h"

namespace {

using namespace bpfit::probe;

std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);)
    out.push_back(l);
  return out;
}

std::string Slurp(const std::string &path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

const Check kFails = [](TRandom &, std::ostream &err) {
  err << "Failed at line 1\n";
  return false;
};

struct Case {
  const char *name;
  int failing; // index of the failing check, -1 for none
  std::vector<std::string> results;
  int status;
};

class Probe : public testing::TestWithParam<Case> {};

TEST_P(Probe, ResultLinesStatusAndMacro) {
  const Case &c = GetParam();
  Checks checks;
  Check *slots[3] = {&checks.findAxis, &checks.makeBasis, &checks.detToTrk};
  if (c.failing >= 0)
    *slots[c.failing] = kFails;
  const std::string macro = testing::TempDir() + "probe_" + c.name + ".C";
  {
    std::ofstream old(macro);
    old << "stale\nstale\n"; // overwritten
  }
  const char *argv[] = {"axis_frame_probe", "42"};
  std::ostringstream out, err;
  EXPECT_EQ(bpfit::probe::Run(2, argv, out, err, checks, macro), c.status);
  std::vector<std::string> want = {"** Starting TrackBasis tests ** "};
  want.insert(want.end(), c.results.begin(), c.results.end());
  EXPECT_EQ(Lines(out.str()), want);
  const std::vector<std::string> lines = Lines(Slurp(macro));
  ASSERT_EQ(lines.size(), 412u);
  EXPECT_EQ(lines[0], "{");
  EXPECT_EQ(lines[1], "TPolyMarker3D* p1 = new TPolyMarker3D(50,20);");
  EXPECT_EQ(lines[8], "TMarker3DBox* m2;");
  EXPECT_EQ(lines[9].rfind("p1->SetPoint(0,", 0), 0u);
  EXPECT_EQ(lines[10].rfind("p2->SetPoint(0,", 0), 0u);
  EXPECT_NE(lines[11].find(",0,0,0); m1->Draw();"),
            std::string::npos); // x-y box: zero depth
  EXPECT_NE(lines[16].find("m2->Draw();"), std::string::npos);
  EXPECT_EQ(lines[409], "p1->Draw();");
  EXPECT_EQ(lines[411], "}");
  std::remove(macro.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Checks, Probe,
    testing::Values(
        Case{"allPass",
             -1,
             {"testFindAxis: OK", "testMakeBasis: OK", "testDetToTrk: OK"},
             0},
        Case{"firstFails",
             0,
             {"testFindAxis: FAILED", "testMakeBasis: FAILED",
              "testDetToTrk: FAILED"},
             1},
        Case{"secondFails",
             1,
             {"testFindAxis: OK", "testMakeBasis: FAILED",
              "testDetToTrk: FAILED"},
             1},
        Case{"lastFails",
             2,
             {"testFindAxis: OK", "testMakeBasis: OK", "testDetToTrk: FAILED"},
             1}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Probe, FailureMessagesGoToTheErrorStream) {
  Checks checks;
  checks.makeBasis = kFails;
  const std::string macro = testing::TempDir() + "probe_err.C";
  const char *argv[] = {"axis_frame_probe"};
  std::ostringstream out, err;
  bpfit::probe::Run(1, argv, out, err, checks, macro);
  EXPECT_EQ(err.str(), "Failed at line 1\n");
  std::remove(macro.c_str());
}

} // namespace
