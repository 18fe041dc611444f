// The filters' languages without a job: the summary-variable translation (longest names first,
// letter case, repeated names, categories), the event-variable translation, the checked
// compilation, vector packing, the edge distance and the steep-track fiducial test.
#include <algorithm>
#include <cctype>
#include <cfenv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Filter/func/SelectionExpression.h"
#include "TFormula.h"
#include "TVector3.h"
#include "cetlib_except/exception.h"

namespace {

using filter::TranslateSummaryExpression;

TEST(SummaryNames, TableHas311NaNEntriesAndNoDuplicates) {
  // Duplicate keys collapse in a map, so the full size also proves that the names are distinct.
  EXPECT_EQ(filter::ZEVFilterMap.size(), 311u);
  for (const auto& [name, value] : filter::ZEVFilterMap) EXPECT_TRUE(std::isnan(value)) << name;
  EXPECT_EQ(filter::SummaryNameIndex("rec.slc.calE"), 31);
  EXPECT_EQ(filter::SummaryNameIndex("rec.slc.cale"), -1);
}

// `what` is both the description of the case and the source of its test name.
struct TranslationCase {
  const char* what;
  std::string expression, text;
  std::vector<std::string> vars;
};

class SummaryTranslationTest : public ::testing::TestWithParam<TranslationCase> {};

TEST_P(SummaryTranslationTest, TextAndParameters) {
  const auto& c = GetParam();
  const auto t = TranslateSummaryExpression(c.expression);
  EXPECT_EQ(t.text, c.text);
  EXPECT_EQ(t.exprVars, c.vars);
}

// The two cases with both names expect the same vars although the text order differs: the 18
// characters of pidexp come before the 15 of pid, so it is parameter 0 either way.
INSTANTIATE_TEST_SUITE_P(
    Cases, SummaryTranslationTest,
    ::testing::Values(
        TranslationCase{"empty", "", "1", {}},
        TranslationCase{"longer name whole", "rec.sel.lem.pidexp > 0.5", "[0] > 0.5", {"rec.sel.lem.pidexp"}},
        TranslationCase{"both, short first in text", "rec.sel.lem.pid > 0.1 && rec.sel.lem.pidexp > 0.5",
                        "[1] > 0.1 && [0] > 0.5", {"rec.sel.lem.pidexp", "rec.sel.lem.pid"}},
        TranslationCase{"both, long first in text", "rec.sel.lem.pidexp > 0.5 && rec.sel.lem.pid > 0.1",
                        "[0] > 0.5 && [1] > 0.1", {"rec.sel.lem.pidexp", "rec.sel.lem.pid"}},
        TranslationCase{"a name twice is one parameter", "rec.slc.nhit > 3 && rec.slc.nhit < 10",
                        "[0] > 3 && [0] < 10", {"rec.slc.nhit"}},
        TranslationCase{"other case found, text kept", "REC.SLC.CALE > 1", "REC.SLC.CALE > 1", {"rec.slc.calE"}},
        TranslationCase{"no table name", "2 > 1", "2 > 1", {}}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in these names, and they must be
      // unique. "both, short first in text" becomes "both__short_first_in_text", so two
      // descriptions must not differ in punctuation alone.
      std::string n = info.param.what;
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST(SummaryTranslation, LogsTableSizeAndOneComparisonPerName) {
  const auto t = TranslateSummaryExpression("rec.slc.nhit > 3");
  ASSERT_FALSE(t.log.empty());
  EXPECT_EQ(t.log.front(), "ZEVFilterMap size is: 311");
  int comparing = 0;
  // rfind with position 0 can match only at the start, which makes it a prefix test; the true or
  // false result is added as 1 or 0.
  for (const auto& l : t.log) comparing += l.rfind("Comparing: ", 0) == 0;
  // The comparison is logged before the search, so names that are not found count as well.
  EXPECT_EQ(comparing, 311);
  EXPECT_NE(std::find(t.log.begin(), t.log.end(), "Expression is now: [0] > 3"), t.log.end());
  EXPECT_TRUE(TranslateSummaryExpression("").nullExpression);
}

TEST(SummaryTranslation, CategoriesOfUsedNames) {
  // Only this one name is found, because its text is already "[0]" when shorter names are tried.
  const auto vars = TranslateSummaryExpression("rec.energy.lid.E > 1").exprVars;
  EXPECT_TRUE(filter::IsActiveCategory(vars, "rec.energy"));
  EXPECT_TRUE(filter::IsActiveCategory(vars, "rec.energy.lid"));
  EXPECT_FALSE(filter::IsActiveCategory(vars, "rec.energy.elecid"));
  EXPECT_FALSE(filter::IsActiveCategory({}, "rec"));
}

TEST(EventTranslation, LongestNamesFirstAndTextualReplacement) {
  // vertex_in_fiducial contains an x, so "[15]" comes out whole only if it is replaced before x;
  // otherwise the result would hold "verte[5]_in_fiducial".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"nslice > 1", "[12] > 1"},
      {"vertex_in_fiducial && enu < 5", "[15] && [4] < 5"},
      {"slicenxhit + x", "[13] + [5]"},
      {"", "1"},
      {"exp(x)", "e[5]p([5])"},  // textual: a function name holding a variable name is mangled
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(filter::TranslateEventExpression(in), out) << in;
}

TEST(CompileSelection, RejectsFormulasThatWouldDropEveryEvent) {
  // Valid selections compile and evaluate with parameters only.
  auto f = filter::CompileSelection("[0] > 0.5", "rec.sel.lem.pidexp > 0.5", "ZEVFilter");
  const double p[] = {0.7};
  // The variables pointer may be null because an accepted formula has no dimensions and reads only
  // the parameter array.
  EXPECT_EQ(f->EvalPar(nullptr, p), 1.0);
  struct Bad {
    std::string text, expected;
  };
  // None of the inputs contains the word "TFormula", so finding it shows that the formula's own
  // captured message reached the exception. The third text compiles and must be refused by the
  // dimension check instead.
  const std::vector<Bad> bad = {
      {"REC.SLC.CALE > 1", "TFormula"},         // a name in another letter case
      {"[0] > 1 &&", "TFormula"},               // syntax
      {"x > 1", "own variables x, y, z or t"},  // the formula's coordinate variables
      {"e[5]p([5])", "TFormula"},               // the textual replacement's mangled function
  };
  for (const auto& b : bad) {
    try {
      filter::CompileSelection(b.text, "the user text", "Filter", "a hint");
      ADD_FAILURE() << b.text << " compiled";
    } catch (const cet::exception& e) {
      const std::string what = e.what();
      EXPECT_EQ(e.category(), "Filter");
      EXPECT_NE(what.find("\"the user text\""), std::string::npos) << what;
      // Searching with the quotes included makes sure the translated text is shown whole and not
      // merely as part of something longer.
      EXPECT_NE(what.find("\"" + b.text + "\""), std::string::npos) << what;
      EXPECT_NE(what.find(b.expected), std::string::npos) << what;
      EXPECT_NE(what.find("a hint"), std::string::npos) << what;
    }
  }
}

TEST(Values, PackingEdgeAndSlots) {
  EXPECT_EQ(filter::PackVector(1, 2, 3), 1 + 2e5 + 3e10);
  EXPECT_EQ(filter::PackVector(-1, 2, -3), -1 + 2e5 - 3e10);
  // The sum stays below 2^53, about 9.007e15, so doubles hold each step exactly and comparing with
  // == is justified.
  EXPECT_EQ(filter::PackVector(-99999, -99999, -99999), -999999999999999.0);
  // Box W 700, H 750, L 6000: a centred point is min(W, H, L/2) inside; 10 cm beyond +x is -10.
  EXPECT_EQ(filter::EdgeDistance(0, 0, 3000, 700, 750, 6000), 700);
  EXPECT_EQ(filter::EdgeDistance(710, 0, 3000, 700, 750, 6000), -10);
  // Here the z term decides: half of 6000 is less than both half sizes of 3500.
  EXPECT_EQ(filter::EdgeDistance(0, 0, 3000, 3500, 3500, 6000), 3000);

  // nhit is named first and is parameter 0, although calE is set first below; the constructor's
  // order counts, not the order of the Set calls.
  filter::SliceValues v({"rec.slc.nhit", "rec.slc.calE"});
  v.Reset();
  EXPECT_TRUE(std::isnan(v.Parameter(0)));
  v.Set("rec.slc.calE", 1.5);
  v.Set("rec.slc.nhit", 48);
  EXPECT_EQ(v.Parameter(0), 48);
  EXPECT_EQ(v.Parameter(1), 1.5);
  v.Reset();
  EXPECT_TRUE(std::isnan(v.Get("rec.slc.calE")));
  // The misspelt name is refused on writing, so a typing error cannot pass as a variable that is
  // merely NaN.
  EXPECT_THROW(v.Set("rec.slc.nohit", 1), cet::exception);
}

TEST(Preselection, EachBoundExclusiveBelowInclusiveAbove) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double ncell, calE, length, fracmip;
    bool pass;
  };
  // Each row changes one value of the passing first row, so a failure points to a single bound.
  // The bounds are the same literals as in the code, so even 0.15 and 0.65 compare as exactly
  // equal.
  const std::vector<Case> cases = {
      {100, 1, 100, 0.4, true},   {35, 1, 100, 0.4, false},  {135, 1, 100, 0.4, true},
      {100, 0.5, 100, 0.4, false}, {100, 1.5, 100, 0.4, true}, {100, 1, 45, 0.4, false},
      {100, 1, 385, 0.4, true},   {100, 1, 100, 0.15, false}, {100, 1, 100, 0.65, true},
      {100, 1, nan, 0.4, false},  {100, 1, 100, -1, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(filter::PassesFilterPreselection(c.ncell, c.calE, c.length, c.fracmip), c.pass)
        << c.ncell << " " << c.calE << " " << c.length << " " << c.fracmip;
}

TEST(VertexInFiducial, BoxesEqualEndsAndUnknownDetector) {
  struct Case {
    const char* what;
    int det;
    TVector3 start, stop;
    bool expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The rows are chosen so that one rule decides each. With id 3 the vertex height of 160 exceeds
  // the near limit of 150 but would fit the far limit of 730. In the NaN row the start is the
  // higher end, so the NaN reaches only the comparison of start and stop.
  const std::vector<Case> cases = {
      {"far, inside, higher start", 2, {10, 700, 100}, {20, 600, 200}, true},
      {"far, higher end outside", 2, {10, 740, 100}, {20, 600, 200}, false},
      {"far, bound included", 2, {730, 730, 50}, {20, 600, 200}, true},
      {"far, equal x", 2, {10, 700, 100}, {10, 600, 200}, false},
      {"far, equal y: the stop decides", 2, {10, 600, 100}, {20, 600, 7000}, false},
      {"near, inside", 1, {10, 100, 100}, {20, 50, 200}, true},
      {"prototype uses the near box", 3, {10, 160, 100}, {20, 50, 200}, false},
      {"NaN x counts as different", 2, {10, 700, 100}, {nan, 600, 200}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(filter::VertexInFiducial(c.det, c.start, c.stop), c.expected) << c.what;
  try {
    // The detector id is checked before any coordinate is compared with a box, so these arbitrary
    // points play no part in the exception.
    filter::VertexInFiducial(4, {0, 1, 0}, {1, 0, 0});
    ADD_FAILURE();
  } catch (const cet::exception& e) {
    EXPECT_NE(std::string(e.what()).find("0 && \"Unknown detector\""), std::string::npos);
  }
}

TEST(Formula, NaNComparisonsRaiseNoInvalidOperation) {
  // The filters evaluate NaN parameters; with the invalid-operation flag trapped elsewhere in a
  // job, comparing them must not raise it.
  auto f = filter::CompileSelection("[0] > 0.5 || [0] <= 0.5 || [0] != 1", "e", "ZEVFilter");
  const double p[] = {std::numeric_limits<double>::quiet_NaN()};
  // Floating-point flags stay set until cleared, so whatever compilation raised has to be wiped
  // first for the check below to speak of the evaluation alone.
  std::feclearexcept(FE_ALL_EXCEPT);
  EXPECT_EQ(f->EvalPar(nullptr, p), 0.0);
  EXPECT_FALSE(std::fetestexcept(FE_INVALID));
}

}  // namespace
