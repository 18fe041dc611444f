#include "Utilities/func/TargetCheck.h"

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace {

const double kNaN = std::nan("");

struct JudgeCase {
  const char* what;
  double figure, error;
  const char* op;
  double goal;
  bool met, failed;
  const char* outcome;   ///< end of the printed line
};

const JudgeCase kJudgeCases[] = {
  {"above a lower goal", 0.97, 0.01, ">=", 0.95, true, false, ": met"},
  {"exactly on the goal", 0.95, 0.01, ">=", 0.95, true, false, ": met"},
  {"below by 1.5 sigma", 0.935, 0.01, ">=", 0.95, false, false, ": within 2σ"},
  {"below by exactly 2 sigma", 0.93, 0.01, ">=", 0.95, false, false, ": within 2σ"},
  {"below by 5.7 sigma", 0.623, 0.031, ">=", 0.80, false, true, ": MISSED (5.7σ)"},
  {"below an upper goal", 0.01, 0.005, "<=", 0.02, true, false, ": met"},
  {"above an upper goal by 1 sigma", 0.025, 0.005, "<=", 0.02, false, false, ": within 2σ"},
  {"above an upper goal by 3 sigma", 0.035, 0.005, "<=", 0.02, false, true, ": MISSED (3.0σ)"},
  {"zero error, met", 1.0, 0.0, ">=", 0.95, true, false, ": met"},
  {"zero error, any miss fails", 0.9499, 0.0, ">=", 0.95, false, true, ": MISSED (error 0)"},
  {"no figure, lower goal", kNaN, kNaN, ">=", 0.95, false, true, ": MISSED (no figure)"},
  {"no figure, upper goal", kNaN, kNaN, "<=", 0.02, false, true, ": MISSED (no figure)"},
  {"figure without an error", 0.5, kNaN, "<=", 0.02, false, true, ": MISSED (no figure)"},
  {"infinite error", 0.5, INFINITY, "<=", 0.02, false, true, ": MISSED (no figure)"},
};

TEST(TargetCheck, JudgeTable)
{
  for (const JudgeCase& c : kJudgeCases) {
    SCOPED_TRACE(c.what);
    const target::Verdict v = target::Judge("x", c.figure, c.error, c.op, c.goal);
    EXPECT_EQ(v.met, c.met);
    EXPECT_EQ(v.failed, c.failed);
    const std::string end = c.outcome;
    ASSERT_GE(v.line.size(), end.size()) << v.line;
    EXPECT_EQ(v.line.substr(v.line.size() - end.size()), end) << v.line;
  }
}

TEST(TargetCheck, LineShowsFigureErrorAndGoal)
{
  EXPECT_EQ(target::Judge("muon ID efficiency", 0.623, 0.031, ">=", 0.80).line,
            "muon ID efficiency: 0.623 ± 0.031, target >= 0.8: MISSED (5.7σ)");
  EXPECT_EQ(target::Judge("vertex 68%", 11.24, 0.41, "<=", 11.5).line, "vertex 68%: 11.24 ± 0.41, target <= 11.5: met");
  EXPECT_EQ(target::Judge("e", kNaN, kNaN, ">=", 0.5).line, "e: no figure (empty sample), target >= 0.5: MISSED (no figure)");
}

TEST(TargetCheck, BadArgumentsThrowNamingThem)
{
  EXPECT_THROW(target::Judge("x", 1, 0.1, ">", 1), std::invalid_argument);
  EXPECT_THROW(target::Judge("x", 1, -0.1, ">=", 1), std::invalid_argument);
  EXPECT_THROW(target::Judge("x", 1, 0.1, ">=", kNaN), std::invalid_argument);
  EXPECT_THROW(target::EfficiencyError(3, 2), std::invalid_argument);
  EXPECT_THROW(target::EfficiencyError(-1, 2), std::invalid_argument);
  try {
    target::Judge("slice purity", 1, 0.1, "=>", 1);
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("slice purity"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("'=>'"), std::string::npos) << e.what();
  }
}

// The figure programs' --target option (evt_network_figures, rvp_figures).
TEST(TargetCheck, TargetOptionTable)
{
  struct Case {
    const char* what;
    std::vector<const char*> args;   ///< argv, "--target" at 1
    double goal;                     ///< NaN: refused with `error`
    const char* error;
  };
  const Case cases[] = {
      {"a goal", {"prog", "--target", "0.65", "file"}, 0.65, ""},
      {"a negative goal in exponent form", {"prog", "--target", "-2.5e-1"}, -0.25, ""},
      {"no value", {"prog", "--target"}, kNaN, "no value after --target"},
      {"not a number", {"prog", "--target", "high"}, kNaN, "--target 'high' is not a finite number"},
      {"trailing characters", {"prog", "--target", "0.5%"}, kNaN, "--target '0.5%' is not a finite number"},
      {"empty", {"prog", "--target", ""}, kNaN, "--target '' is not a finite number"},
      {"NaN", {"prog", "--target", "nan"}, kNaN, "--target 'nan' is not a finite number"},
      {"infinite", {"prog", "--target", "inf"}, kNaN, "--target 'inf' is not a finite number"},
      {"beyond the double range", {"prog", "--target", "1e999"}, kNaN, "--target '1e999' is not a finite number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int i = 1;
    const int argc = int(c.args.size());
    if (std::isnan(c.goal)) {
      try {
        target::TargetOption(argc, c.args.data(), i);
        ADD_FAILURE() << "accepted";
      } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), c.error);
      }
    } else {
      EXPECT_EQ(target::TargetOption(argc, c.args.data(), i), c.goal);
      EXPECT_EQ(i, 2);   // the next argument read is the one after the value
    }
  }
}

TEST(TargetCheck, Errors)
{
  EXPECT_NEAR(target::EfficiencyError(80, 100), std::sqrt(0.8 * 0.2 / 100), 1e-15);
  EXPECT_EQ(target::EfficiencyError(0, 50), 0);
  EXPECT_EQ(target::EfficiencyError(50, 50), 0);
  EXPECT_TRUE(std::isnan(target::EfficiencyError(0, 0)));

  // 0, 1, ..., 100: 16th and 84th percentiles 16 and 84, half-width 34.
  std::vector<double> v;
  for (int i = 0; i <= 100; ++i) v.push_back(100 - i);   // unsorted on purpose
  EXPECT_NEAR(target::MedianError(v), 1.2533 * 34 / std::sqrt(101.0), 1e-12);
  EXPECT_EQ(target::MedianError({4.0}), 0);
  EXPECT_TRUE(std::isnan(target::MedianError({})));

  EXPECT_NEAR(target::MeanError({1, 3, 1, 3}), 1.0 / 2.0, 1e-15);   // RMS 1, n 4
  EXPECT_EQ(target::MeanError({2.0}), 0);
  EXPECT_TRUE(std::isnan(target::MeanError({})));
}

// The program: exit status and the message for each kind of argument.
struct ToolCase {
  std::vector<std::string> args;
  int status;
  std::string output;   ///< text the combined output contains
};

const ToolCase kToolCases[] = {
  {{"purity", "0.97", "0.01", ">=", "0.95"}, 0, "purity: 0.970 ± 0.010, target >= 0.95: met"},
  {{"purity", "0.935", "0.01", ">=", "0.95"}, 0, "within 2σ"},
  {{"purity", "0.90", "0.01", ">=", "0.95"}, 1, "MISSED (5.0σ)"},
  {{"noise", "0.035", "0.005", "<=", "0.02"}, 1, "MISSED (3.0σ)"},
  {{"noise", "0.025", "0.005", "<=", "0.02"}, 0, "within 2σ"},
  {{"noise", "0", "0", "<=", "0.02"}, 0, "met"},
  {{"eff", "--efficiency", "80", "100", ">=", "0.80"}, 0, "eff: 0.800 ± 0.040, target >= 0.8: met"},
  {{"eff", "--efficiency", "60", "100", ">=", "0.80"}, 1, "MISSED (4.1σ)"},
  {{"eff", "--efficiency", "0", "0", ">=", "0.80"}, 1, "no figure (empty sample)"},
  {{"eff", "--efficiency", "0", "0", "<=", "0.02"}, 1, "MISSED (no figure)"},
  {{"eff", "--efficiency", "0", "40", "<=", "0.02"}, 0, "met"},
  {{"purity", "abc", "0.01", ">=", "0.95"}, 2, "FIGURE 'abc' is not a finite number"},
  {{"purity", "0.9", "0.01x", ">=", "0.95"}, 2, "ERROR '0.01x' is not a finite number"},
  {{"purity", "0.9", "-0.01", ">=", "0.95"}, 2, "ERROR '-0.01' is negative"},
  {{"purity", "0.9", "0.01", ">", "0.95"}, 2, "OP '>' is not >= or <="},
  {{"purity", "0.9", "0.01", ">=", "nan"}, 2, "GOAL 'nan' is not a finite number"},
  {{"purity", "0.9", "0.01", ">="}, 2, "expected 5 arguments, got 4"},
  {{"", "0.9", "0.01", ">=", "0.95"}, 2, "NAME is empty"},
  {{"eff", "--efficiency", "3", "2", ">=", "0.5"}, 2, "PASS 3 is above TOTAL 2"},
  {{"eff", "--efficiency", "2.5", "4", ">=", "0.5"}, 2, "PASS '2.5' is not a count"},
  {{"eff", "--efficiency", "1", "-4", ">=", "0.5"}, 2, "TOTAL '-4' is not a count"},
  {{"eff", "--efficiency", "1", "4", ">="}, 2, "expected 6 arguments, got 5"},
};

std::string Quote(const std::string& s)
{
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

void RunTool(const ToolCase& c)
{
  std::string cmd = Quote(TARGET_CHECK_PROGRAM);
  for (const std::string& a : c.args) cmd += " " + Quote(a);
  SCOPED_TRACE(cmd);
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  const int status = pclose(p);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), c.status) << out;
  EXPECT_NE(out.find(c.output), std::string::npos) << out;
}

TEST(TargetCheckProgram, StatusAndMessage)
{
  for (const ToolCase& c : kToolCases) RunTool(c);
}

std::string WriteFile(const std::string& name, const std::string& text)
{
  const std::string path = testing::TempDir() + "/target_check_" + name;
  FILE* f = std::fopen(path.c_str(), "w");
  std::fputs(text.c_str(), f);
  std::fclose(f);
  return path;
}

TEST(TargetCheckProgram, ValuesFromAFile)
{
  // 0, 1, ..., 100 with a comment and a blank line: median 50, 68 % quantile 68.
  std::string text = "# distances\n\n";
  for (int i = 100; i >= 0; --i) text += std::to_string(i) + "\n";
  const std::string good = WriteFile("good", text), empty = WriteFile("empty", "# none\n");
  const std::string bad = WriteFile("bad", "1\n2\n3 cm\n");
  const ToolCase cases[] = {
      {{"median", "--median", good, ">=", "45"}, 0, "median: 50.0 ± 4.2, target >= 45: met (101 values)"},
      {{"median", "--median", good, ">=", "70"}, 1, "MISSED"},
      {{"q68", "--quantile", "0.68", good, "<=", "70"}, 0, "q68: 68.0 ± 4."},
      {{"q68", "--quantile", "0.68", good, "<=", "60"}, 0, "within 2σ"},
      {{"q68", "--quantile", "0.68", good, "<=", "50"}, 1, "MISSED"},
      {{"q68", "--quantile", "0.68", empty, "<=", "50"}, 1, "no figure (empty sample)"},
      {{"q68", "--quantile", "0.68", bad, "<=", "50"}, 2, bad + ":3: '3 cm' is not a finite number"},
      {{"q68", "--quantile", "0.68", good + ".missing", "<=", "50"}, 2, "FILE '" + good + ".missing' cannot be read"},
      {{"q68", "--quantile", "1.5", good, "<=", "50"}, 2, "Q '1.5' is not a number in [0, 1]"},
      {{"median", "--median", good, "=", "50"}, 2, "OP '=' is not >= or <="},
      {{"median", "--median", good, ">="}, 2, "expected 5 arguments, got 4"},
  };
  for (const ToolCase& c : cases) RunTool(c);
}

std::vector<double> Ramp(int n, double from = 0, double step = 1)
{
  std::vector<double> v;
  for (int i = 0; i < n; ++i) v.push_back(from + step * i);
  return v;
}

struct RejectionCase {
  const char* what;
  std::vector<double> signal, background;
  double rejection;
  double cut;
  long signalPass, backgroundPass;
};

const double kInf = INFINITY;

// Background 0 ... 9 (tenths below): the cut rejecting 90 % is the ninth value.
const RejectionCase kRejectionCases[] = {
    {"same ramp: the 10 highest of 100 pass", Ramp(100), Ramp(100), 0.9, 89, 10, 10},
    {"separated", Ramp(50, 200), Ramp(100), 0.9, 89, 50, 10},
    {"0.9 x 30 is 27 rejected despite rounding", Ramp(30), Ramp(30), 0.9, 26, 3, 3},
    {"signal strictly above the cut passes", {0.95, 0.8, 0.5, -10}, Ramp(10, 0, 0.1), 0.9, 0.8, 1, 1},
    {"a rejection between counts rounds up", {0.85, 0.75}, Ramp(10, 0, 0.1), 0.85, 0.8, 1, 1},
    {"ties at the cut are all rejected", {0.5, 0.5, 0.6}, {0.1, 0.5, 0.5, 0.5}, 0.5, 0.5, 1, 0},
    {"one background value", {1, 2}, std::vector<double>(10, 1.0), 0.9, 1, 1, 0},
    {"every background rejected", {1.0, 0.9}, Ramp(10, 0, 0.1), 1.0, 0.9, 1, 0},
    {"rejection 0 lets every score pass", {-5, 5}, Ramp(10), 0.0, -kInf, 2, 10},
    {"NaN never passes, NaN background counts as rejected",
     {kNaN, 95}, [] { auto v = Ramp(99); v.push_back(kNaN); return v; }(), 0.9, 88, 1, 10},
    {"NaN background enough for the rejection", {kNaN, 0.2}, {kNaN, 0.1}, 0.5, -kInf, 1, 1},
    {"NaN background at rejection 0 still rejected", {1}, {kNaN, 0.1}, 0.0, -kInf, 1, 1},
    {"-inf scores never pass", {-kInf, 1}, {-kInf, 0.5}, 0.5, -kInf, 1, 1},
    {"no background: no figure", {1, 2}, {}, 0.9, kNaN, 0, 0},
    {"no signal: no figure", {}, Ramp(10), 0.9, kNaN, 0, 0},
};

TEST(TargetCheck, EfficiencyAtRejectionTable)
{
  for (const RejectionCase& c : kRejectionCases) {
    SCOPED_TRACE(c.what);
    const target::RejectionCut r = target::EfficiencyAtRejection(c.signal, c.background, c.rejection);
    EXPECT_EQ(r.signalTotal, long(c.signal.size()));
    EXPECT_EQ(r.backgroundTotal, long(c.background.size()));
    if (std::isnan(c.cut)) {
      EXPECT_TRUE(std::isnan(r.cut) && std::isnan(r.efficiency) && std::isnan(r.rejection));
      continue;
    }
    if (std::isinf(c.cut)) EXPECT_EQ(r.cut, c.cut);
    else EXPECT_NEAR(r.cut, c.cut, 1e-12);
    EXPECT_EQ(r.signalPass, c.signalPass);
    EXPECT_EQ(r.backgroundPass, c.backgroundPass);
    EXPECT_DOUBLE_EQ(r.efficiency, double(c.signalPass) / double(c.signal.size()));
    EXPECT_DOUBLE_EQ(r.rejection, 1 - double(c.backgroundPass) / double(c.background.size()));
    EXPECT_GE(r.rejection, c.rejection);
  }
  // Single-precision scores give the same cut.
  const target::RejectionCut f = target::EfficiencyAtRejection(std::vector<float>{0.5f, 0.6f},
                                                               std::vector<float>{0.1f, 0.5f, 0.5f, 0.5f}, 0.5);
  EXPECT_EQ(f.cut, 0.5);
  EXPECT_EQ(f.signalPass, 1);
  for (double bad : {-0.1, 1.1, kNaN})
    EXPECT_THROW(target::EfficiencyAtRejection(Ramp(3), Ramp(3), bad), std::invalid_argument);
}

TEST(TargetCheckProgram, EfficiencyAtRejection)
{
  std::string sig = "# signal\n", bkg = "";
  for (int i = 0; i < 100; ++i) bkg += std::to_string(i) + "\n";
  for (int i = 50; i < 100; ++i) sig += std::to_string(i) + "\n";
  sig += "nan\n";
  const std::string s = WriteFile("sig", sig), b = WriteFile("bkg", bkg), empty = WriteFile("none", "");
  const std::string bad = WriteFile("badscore", "0.5\nhigh\n");
  const ToolCase cases[] = {
      // 50 ... 99 and a NaN against 0 ... 99: the cut 89, 10 of 51 signal pass
      {{"eff", "--at-rejection", "0.9", s, b}, 0,
       "eff: cut 89 passes 10 of 51 signal (0.1961) and 10 of 100 background (rejection 0.9000)"},
      {{"eff", "--at-rejection", "0.9", s, b, ">=", "0.5"}, 1,
       "eff: 0.196 ± 0.056, target >= 0.5: MISSED (5.5σ)\neff: cut 89"},
      {{"eff", "--at-rejection", "0.5", s, b, ">=", "0.9"}, 0, "eff: 0.980 ± 0.019, target >= 0.9: met"},
      {{"eff", "--at-rejection", "0", s, b}, 0, "cut -inf passes 50 of 51 signal"},
      {{"eff", "--at-rejection", "0.9", empty, b, ">=", "0.5"}, 1, "MISSED (no figure)\neff: cut nan"},
      {{"eff", "--at-rejection", "0.9", s, bad}, 2, bad + ":2: 'high' is not a score"},
      {{"eff", "--at-rejection", "90", s, b}, 2, "R '90' is not a number in [0, 1]"},
      {{"eff", "--at-rejection", "0.9", s, b, ">"}, 2, "expected 5 or 7 arguments, got 6"},
      {{"eff", "--at-rejection", "0.9", s, b, ">", "0.5"}, 2, "OP '>' is not >= or <="},
  };
  for (const ToolCase& c : cases) RunTool(c);
}

TEST(TargetCheck, QuantileAndItsError)
{
  std::vector<double> v;
  for (int i = 0; i <= 100; ++i) v.push_back(i);
  EXPECT_DOUBLE_EQ(target::Quantile(v, 0.68), 68);
  // The ranks one binomial sigma away: 0.68 ± sqrt(0.68 0.32 / 101), i.e. ± 4.64 values.
  EXPECT_NEAR(target::QuantileError(v, 0.68), 100 * std::sqrt(0.68 * 0.32 / 101), 1e-9);
  EXPECT_TRUE(std::isnan(target::Quantile({}, 0.5)));
  EXPECT_TRUE(std::isnan(target::QuantileError({}, 0.5)));
  EXPECT_THROW(target::QuantileError(v, -0.1), std::invalid_argument);
}

}  // namespace
