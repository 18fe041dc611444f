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
