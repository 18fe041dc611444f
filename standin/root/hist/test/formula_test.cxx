// TFormula: precedence, comparisons and logic with NaN, functions, parameters, and the
// rejection of texts that are not expressions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "TFormula.h"
#include "TMath.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct EvalCase {
  const char* expr;
  double x;
  double p0, p1, p2;
  double expected;  // NaN: the result must be NaN
};

class FormulaEval : public ::testing::TestWithParam<EvalCase> {};

TEST_P(FormulaEval, Value) {
  const EvalCase& c = GetParam();
  TFormula f("f", c.expr);
  ASSERT_TRUE(f.IsValid()) << c.expr;
  const double params[4] = {c.p0, c.p1, c.p2, 0};  // [3] is 0
  const double x[4] = {c.x, 0, 0, 0};
  const double v = f.EvalPar(x, params);
  if (std::isnan(c.expected)) EXPECT_TRUE(std::isnan(v)) << c.expr << " = " << v;
  else EXPECT_NEAR(v, c.expected, 1e-12 * std::max(1.0, std::fabs(c.expected))) << c.expr;
}

INSTANTIATE_TEST_SUITE_P(
    Table, FormulaEval,
    ::testing::Values(
        // precedence and associativity
        EvalCase{"1+2*3", 0, 0, 0, 0, 7}, EvalCase{"(1+2)*3", 0, 0, 0, 0, 9}, EvalCase{"2^3^2", 0, 0, 0, 0, 512},
        EvalCase{"2**3", 0, 0, 0, 0, 8}, EvalCase{"-2^2", 0, 0, 0, 0, -4}, EvalCase{"2^-1", 0, 0, 0, 0, 0.5},
        EvalCase{"10-4-3", 0, 0, 0, 0, 3}, EvalCase{"12/3/2", 0, 0, 0, 0, 2}, EvalCase{"7%3", 0, 0, 0, 0, 1},
        EvalCase{"-7.5%2", 0, 0, 0, 0, -1.5}, EvalCase{"1e-3*2", 0, 0, 0, 0, 0.002},
        EvalCase{"3.142", 0, 0, 0, 0, 3.142}, EvalCase{".5+x", 1, 0, 0, 0, 1.5},
        // comparisons and logic give 1 or 0
        EvalCase{"1<2", 0, 0, 0, 0, 1}, EvalCase{"2<=2", 0, 0, 0, 0, 1}, EvalCase{"3>4", 0, 0, 0, 0, 0},
        EvalCase{"1+1==2", 0, 0, 0, 0, 1}, EvalCase{"1!=1", 0, 0, 0, 0, 0}, EvalCase{"1<2&&3<4", 0, 0, 0, 0, 1},
        EvalCase{"0||0", 0, 0, 0, 0, 0}, EvalCase{"!0", 0, 0, 0, 0, 1}, EvalCase{"!3", 0, 0, 0, 0, 0},
        EvalCase{"1<2==1", 0, 0, 0, 0, 1}, EvalCase{"0&&1||1", 0, 0, 0, 0, 1},
        // NaN: comparisons false (!= included), truthy in logic, propagates in arithmetic
        EvalCase{"[0]<1", 0, kNaN, 0, 0, 0}, EvalCase{"[0]>=1", 0, kNaN, 0, 0, 0},
        EvalCase{"[0]==[0]", 0, kNaN, 0, 0, 0}, EvalCase{"[0]!=1", 0, kNaN, 0, 0, 0},
        EvalCase{"[0]&&1", 0, kNaN, 0, 0, 1}, EvalCase{"[0]||0", 0, kNaN, 0, 0, 1}, EvalCase{"![0]", 0, kNaN, 0, 0, 0},
        EvalCase{"[0]+1", 0, kNaN, 0, 0, kNaN},
        // functions, constants, parameters
        EvalCase{"sqrt(16)+abs(-2)", 0, 0, 0, 0, 6}, EvalCase{"pow(2,10)", 0, 0, 0, 0, 1024},
        EvalCase{"max(3,[1])+min(3,[1])", 0, 0, 5, 0, 8}, EvalCase{"atan2(1,1)*4", 0, 0, 0, 0, M_PI},
        EvalCase{"log10(1000)+log(exp(2))", 0, 0, 0, 0, 5}, EvalCase{"floor(2.7)+ceil(2.1)", 0, 0, 0, 0, 5},
        EvalCase{"pi", 0, 0, 0, 0, M_PI}, EvalCase{"TMath::Pi()", 0, 0, 0, 0, M_PI}, EvalCase{"e", 0, 0, 0, 0, M_E},
        EvalCase{"TMath::Power(x,2)", 3, 0, 0, 0, 9}, EvalCase{"TMath::Abs(x)+TMath::Sqrt(4)", -1, 0, 0, 0, 3},
        EvalCase{"[0]*TMath::Gaus(x,[1],[2])", 1, 2, 0, 1, 2 * std::exp(-0.5)},
        EvalCase{"TMath::Gaus(x,0,1,1)", 0, 0, 0, 0, 1 / std::sqrt(2 * M_PI)},
        EvalCase{"TMath::Landau(x,0,1)", 0, 0, 0, 0, TMath::Landau(0, 0, 1)},
        EvalCase{"[3]+([0]*exp((-1*(x-[1])*(x-[1]))/(2*[2]*[2]))/(sqrt(2*3.142)*[2]))", 1, 10, 1, 2,
                 10 / (std::sqrt(2 * 3.142) * 2)},  // [3] is 0 in this table
        // predefined functions
        EvalCase{"gaus", 2, 3, 1, 2, 3 * std::exp(-0.5 * 0.25)}, EvalCase{"expo", 2, 1, -0.5, 0, 1},
        EvalCase{"pol2", 2, 1, 2, 3, 1 + 4 + 12}, EvalCase{"landau", 0, 2, 0, 1, 2 * TMath::Landau(0, 0, 1)}));

TEST(FormulaTest, CountsParametersAndVariables) {
  const struct {
    const char* expr;
    int npar, ndim;
  } cases[] = {{"[0]+[3]", 4, 0}, {"x*y", 0, 2}, {"t", 0, 4}, {"pol3", 4, 1}, {"gaus", 3, 1}, {"1", 0, 0}};
  for (const auto& c : cases) {
    TFormula f("f", c.expr);
    EXPECT_EQ(f.GetNpar(), c.npar) << c.expr;
    EXPECT_EQ(f.GetNdim(), c.ndim) << c.expr;
  }
  TFormula g("g", "gaus");
  EXPECT_STREQ(g.GetParName(1), "Mean");
  TFormula p("p", "pol1");
  EXPECT_STREQ(p.GetParName(1), "p1");
  EXPECT_EQ(p.GetPolynomialDegree(), 1);
}

TEST(FormulaTest, OwnParametersAndEval) {
  TFormula f("f", "[0]+[1]*x+y");
  f.SetParameters(1, 2);
  EXPECT_DOUBLE_EQ(f.Eval(3, 10), 17);
  f.SetParameter(1, -1);
  EXPECT_DOUBLE_EQ(f.GetParameter(1), -1);
  EXPECT_STREQ(f.GetExpFormula().Data(), "[0]+[1]*x+y");
  EXPECT_STREQ(f.GetExpFormula("p").Data(), "1+-1*x+y");
}

struct InvalidCase {
  const char* expr;
  const char* message;  // part of the error text
};

class FormulaInvalid : public ::testing::TestWithParam<InvalidCase> {};

TEST_P(FormulaInvalid, IsRejectedWithAMessage) {
  const InvalidCase& c = GetParam();
  testing::internal::CaptureStderr();
  TFormula f("f", c.expr);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(f.IsValid()) << c.expr;
  EXPECT_NE(err.find("Error in <TFormula::Compile>:"), std::string::npos) << err;
  EXPECT_NE(err.find(c.message), std::string::npos) << err;
  testing::internal::CaptureStderr();
  EXPECT_EQ(f.EvalPar(nullptr, nullptr), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("invalid"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FormulaInvalid,
    ::testing::Values(InvalidCase{"1+", "unexpected end"}, InvalidCase{"(1+2", "')' expected"},
                      InvalidCase{"1 2", "unexpected text at position 3"},
                      InvalidCase{"e[5]p([1])", "unexpected text"},  // "exp" with a name replaced inside it
                      InvalidCase{"Sqrt(4)", "unknown function \"Sqrt\""},
                      InvalidCase{"nhit > 3", "unknown name \"nhit\""}, InvalidCase{"[a]", "parameter index"},
                      InvalidCase{"pow(2)", "wrong number of arguments"}, InvalidCase{"3 $ 4", "unexpected"},
                      InvalidCase{"", "empty expression"}, InvalidCase{"2x", "bad number"}));

TEST(FormulaTest, DeepNestingIsAnErrorNotACrash) {
  const std::string deep = std::string(100000, '(') + "1" + std::string(100000, ')');
  const std::string minus = std::string(100000, '-') + "1";
  const std::string power = [] {
    std::string p = "2";
    for (int i = 0; i < 50000; ++i) p += "^2";
    return p;
  }();
  for (const std::string& text : {deep, minus, power}) {
    testing::internal::CaptureStderr();
    TFormula f("f", text.c_str());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(f.IsValid());
    EXPECT_NE(err.find("too deeply nested"), std::string::npos);
  }
  TFormula ok("ok", (std::string(100, '(') + "1" + std::string(100, ')')).c_str());
  EXPECT_TRUE(ok.IsValid());
  EXPECT_EQ(ok.Eval(0), 1);
}

TEST(FormulaTest, VariablesWithoutValuesGiveZeroAndOneMessage) {
  TFormula f("f", "x+1");
  testing::internal::CaptureStderr();
  EXPECT_EQ(f.EvalPar(nullptr), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "Error in <TFormula::EvalPar>: formula \"x+1\" uses variables but no values were given\n");
  TFormula g("g", "[0]*2");
  const double p = 4;
  EXPECT_EQ(g.EvalPar(nullptr, &p), 8);  // no variables: a null x is fine
}

}  // namespace
