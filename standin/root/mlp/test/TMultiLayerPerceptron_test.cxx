// TMultiLayerPerceptron: hand-computed values, the weight-file round trip of every layout the
// shower identification uses, and the failures that must not read on silently.
#include <cfenv>
#include <cmath>
#include <fstream>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "TMultiLayerPerceptron.h"
#include "TTree.h"

namespace {

std::string Write(const std::string& name, const std::string& text) {
  const std::string path = ::testing::TempDir() + name;
  std::ofstream(path) << text;
  return path;
}

// 2:2:1 with normalised inputs: in0 -> (x - 1) / 2, in1 -> y; the output normalisation
// "4 10" is for training targets only and must not change Evaluate.
const char* kSmall =
    "#input normalization\n2 1\n1 0\n#output normalization\n4 10\n"
    "#neurons weights\n0.7\n-0.3\n0.1\n-0.2\n0.05\n"
    "#synapses weights\n0.5\n-1.0\n2.0\n0.25\n1.5\n-0.75\n";

TEST(TMultiLayerPerceptron, HandComputedSmallNetwork) {
  TMultiLayerPerceptron mlp("@x,@y:2:out");
  ASSERT_TRUE(mlp.LoadWeights(Write("small.txt", kSmall).c_str()));
  struct Case {
    double x, y, expected;
  };
  for (const Case& c : {Case{3, 0.5, 0.1829475597749386}, Case{-1, 2, 0.05891009592823254}}) {
    double in[] = {c.x, c.y};
    EXPECT_NEAR(mlp.Evaluate(0, in), c.expected, 1e-12) << c.x << "," << c.y;
  }
}

TEST(TMultiLayerPerceptron, FailuresReturnFalseAndKeepTheWeights) {
  TMultiLayerPerceptron mlp("@x,@y:2:out");
  ASSERT_TRUE(mlp.LoadWeights(Write("good.txt", kSmall).c_str()));
  double in[] = {3, 0.5};
  const double before = mlp.Evaluate(0, in);
  std::string text = kSmall;
  struct Case {
    const char* name;
    std::string content;  // "" = no file
    const char* message;
  };
  const Case cases[] = {
      {"missing", "", "cannot open weight file"},
      {"short_synapses", text.substr(0, text.rfind("-0.75")), "too few synapse weights (6 expected)"},
      {"short_normalisation", "#input normalization\n2 1\n", "too few numbers in the input normalisation"},
      {"no_header", "2 1\n1 0\n", "found \"2 1\" where \"#input normalization\" was expected"},
  };
  for (const Case& c : cases) {
    const std::string path = c.content.empty() ? ::testing::TempDir() + "absent.txt" : Write(std::string(c.name) + ".txt", c.content);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(mlp.LoadWeights(path.c_str())) << c.name;
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Error in <TMultiLayerPerceptron::LoadWeights>"), std::string::npos) << c.name << ": " << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << c.name << ": " << err;
    EXPECT_EQ(mlp.Evaluate(0, in), before) << c.name;
  }
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(mlp.Evaluate(1, in), 0.0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error in <TMultiLayerPerceptron::Evaluate>: no output 1: the network has 1\n");
}

// The five shower layouts (17, 16, 12, 18, 17 normalised inputs) and the event layout.
std::string Layout(int ninputs, bool normalised, const char* hidden) {
  std::string s;
  for (int i = 0; i < ninputs; ++i) s += (i ? "," : "") + std::string(normalised ? "@" : "") + "v" + std::to_string(i);
  return s + ":" + hidden + ":type";
}

TEST(TMultiLayerPerceptron, LayoutsRoundTripExactly) {
  struct Case {
    int ninputs;
    bool normalised;
    const char* hidden;
  };
  const Case cases[] = {{17, true, "22:12:6"}, {16, true, "22:12:6"}, {12, true, "22:12:6"},
                        {18, true, "18:12:6"}, {17, true, "22:12:6"}, {12, false, "18:12:6"}};
  std::mt19937_64 rng(7);
  std::normal_distribution<double> gauss;
  for (const Case& c : cases) {
    const std::string layout = Layout(c.ninputs, c.normalised, c.hidden);
    TMultiLayerPerceptron a(layout.c_str());
    std::vector<std::pair<Float_t, Float_t>> in;
    for (int i = 0; i < c.ninputs; ++i) in.emplace_back(static_cast<Float_t>(std::fabs(gauss(rng)) + 0.1), static_cast<Float_t>(gauss(rng)));
    std::vector<Double_t> bias(a.GetNeuronCount()), syn(a.GetSynapseCount());
    for (auto& b : bias) b = gauss(rng);
    for (auto& w : syn) w = gauss(rng) / 3;
    ASSERT_TRUE(a.SetWeights(in, {{1.0f, 0.0f}}, bias, syn));
    const std::string path = ::testing::TempDir() + "layout.txt";
    ASSERT_TRUE(a.DumpWeights(path.c_str()));
    TMultiLayerPerceptron b(layout.c_str());
    ASSERT_TRUE(b.LoadWeights(path.c_str())) << layout;
    for (int k = 0; k < 20; ++k) {
      std::vector<double> x(c.ninputs);
      for (auto& v : x) v = gauss(rng) * 3;
      EXPECT_EQ(a.Evaluate(0, x.data()), b.Evaluate(0, x.data())) << layout;
    }
  }
}

TEST(TMultiLayerPerceptron, OutputsAndHiddenTypes) {
  // One hidden neuron with weight 1 from the single input and no bias: the output is the
  // activation of x (linear output), or the sigmoid / softmax of it with "!".
  struct Case {
    const char* layout;
    TNeuron::ENeuronType type;
    double x, expected;
  };
  const Case cases[] = {{"x:1:o", TNeuron::kSigmoid, 0.3, 1 / (1 + std::exp(-0.3))},
                        {"x:1:o", TNeuron::kSigmoid, -40, std::exp(-40)},
                        {"x:1:o", TNeuron::kSigmoid, 40, 1.0},
                        {"x:1:o", TNeuron::kTanh, 0.3, std::tanh(0.3)},
                        {"x:1:o", TNeuron::kGauss, 0.3, std::exp(-0.09)},
                        {"x:1:o", TNeuron::kLinear, 0.3, 0.3},
                        {"x:1:o!", TNeuron::kLinear, 0.3, 1 / (1 + std::exp(-0.3))},
                        {"x:1:o,p!", TNeuron::kLinear, 0.3, std::exp(0.3) / (std::exp(0.3) + 1)}};
  for (const Case& c : cases) {
    TMultiLayerPerceptron mlp(c.layout, nullptr, "", "", c.type);
    const int nout = mlp.GetLayerSizes().back();
    std::vector<Double_t> syn = {1.0};
    for (int o = 0; o < nout; ++o) syn.push_back(o == 0 ? 1.0 : 0.0);
    ASSERT_TRUE(mlp.SetWeights({{1.0f, 0.0f}}, std::vector<std::pair<Float_t, Float_t>>(nout, {1.0f, 0.0f}),
                               std::vector<Double_t>(mlp.GetNeuronCount(), 0.0), syn));
    double in[] = {c.x};
    EXPECT_NEAR(mlp.Evaluate(0, in), c.expected, 1e-14) << c.layout << " type " << c.type << " x " << c.x;
  }
}

// NaN stays NaN; an infinite input gives NaN too (with the zero weights of a bootstrap file
// inf would meet 0). Neither raises the invalid-operation trap.
TEST(TMultiLayerPerceptron, NonFiniteInputsGiveNanUnderTheTrap) {
  const std::string zeros = "#input normalization\n1 0\n1 0\n#output normalization\n1 0\n#neurons weights\n0\n0\n0\n0\n0\n#synapses weights\n0\n0\n0\n0\n0\n0\n";
  for (const char* layout : {"@x,@y:2:out", "@x,@y:2:out!"}) {
    for (const std::string* text : {&zeros, static_cast<const std::string*>(nullptr)}) {
      TMultiLayerPerceptron mlp(layout);
      ASSERT_TRUE(mlp.LoadWeights(Write("nan.txt", text ? *text : std::string(kSmall)).c_str()));
      for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        double in[] = {bad, 1};
        feenableexcept(FE_INVALID);
        const double out = mlp.Evaluate(0, in);
        fedisableexcept(FE_INVALID);
        EXPECT_TRUE(std::isnan(out)) << layout << " input " << bad;
      }
    }
  }
}

TEST(TMultiLayerPerceptron, LayoutBranchesAreCheckedAgainstTheTree) {
  TTree tree("scratch", "");
  float a = 0;
  tree.Branch("a", &a, "a/F");
  ::testing::internal::CaptureStderr();
  TMultiLayerPerceptron mlp("@a,@b:3:type", &tree);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err,
            "Error in <TMultiLayerPerceptron::TMultiLayerPerceptron>: \"b\" of the layout is not a branch of tree \"scratch\"\n"
            "Error in <TMultiLayerPerceptron::TMultiLayerPerceptron>: \"type\" of the layout is not a branch of tree \"scratch\"\n");
  EXPECT_EQ(mlp.GetNeuronCount(), 2 + 3 + 1);
  EXPECT_EQ(mlp.GetSynapseCount(), 2 * 3 + 3);
}

}  // namespace
