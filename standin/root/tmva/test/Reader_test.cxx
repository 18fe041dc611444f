// The reader on hand-written weight files whose outputs were worked out by hand.
#include <cfenv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TMVA/Reader.h"
#include "WeightFileText.h"

using tmvatest::FileParts;

namespace {

const std::string kStumps =
    "  <Weights NTrees=\"2\" AnalysisType=\"0\">\n"
    "    <BinaryTree type=\"DecisionTree\" boostWeight=\"2\" itree=\"0\">\n"
    "      <Node pos=\"s\" depth=\"0\" NCoef=\"0\" IVar=\"0\" Cut=\"0.5\" cType=\"1\" res=\"0\" rms=\"0\" purity=\"0.5\" nType=\"0\">\n"
    "        <Node pos=\"l\" depth=\"1\" NCoef=\"0\" IVar=\"-1\" Cut=\"0\" cType=\"1\" res=\"0\" rms=\"0\" purity=\"0.1\" nType=\"-1\"/>\n"
    "        <Node pos=\"r\" depth=\"1\" NCoef=\"0\" IVar=\"-1\" Cut=\"0\" cType=\"1\" res=\"0\" rms=\"0\" purity=\"0.8\" nType=\"1\"/>\n"
    "      </Node>\n    </BinaryTree>\n"
    "    <BinaryTree type=\"DecisionTree\" boostWeight=\"1\" itree=\"1\">\n"
    "      <Node pos=\"s\" depth=\"0\" NCoef=\"0\" IVar=\"1\" Cut=\"1\" cType=\"0\" res=\"0\" rms=\"0\" purity=\"0.5\" nType=\"0\">\n"
    "        <Node pos=\"l\" depth=\"1\" NCoef=\"0\" IVar=\"-1\" Cut=\"0\" cType=\"1\" res=\"0\" rms=\"0\" purity=\"0.3\" nType=\"-1\"/>\n"
    "        <Node pos=\"r\" depth=\"1\" NCoef=\"0\" IVar=\"-1\" Cut=\"0\" cType=\"1\" res=\"0\" rms=\"0\" purity=\"0.6\" nType=\"1\"/>\n"
    "      </Node>\n    </BinaryTree>\n  </Weights>\n";

std::string Stump(int ivar, const std::string& cut, const std::string& left, const std::string& right, const std::string& bw, int itree) {
  return "    <BinaryTree type=\"DecisionTree\" boostWeight=\"" + bw + "\" itree=\"" + std::to_string(itree) + "\">\n"
         "      <Node pos=\"s\" depth=\"0\" NCoef=\"0\" IVar=\"" + std::to_string(ivar) + "\" Cut=\"" + cut + "\" cType=\"1\" res=\"0\" rms=\"0\" purity=\"0.5\" nType=\"0\">\n"
         "        <Node pos=\"l\" depth=\"1\" NCoef=\"0\" IVar=\"-1\" Cut=\"0\" cType=\"1\" res=\"" + left + "\" rms=\"0\" purity=\"0\" nType=\"-1\"/>\n"
         "        <Node pos=\"r\" depth=\"1\" NCoef=\"0\" IVar=\"-1\" Cut=\"0\" cType=\"1\" res=\"" + right + "\" rms=\"0\" purity=\"1\" nType=\"1\"/>\n"
         "      </Node>\n    </BinaryTree>\n";
}

std::string NormalizeRanges(const std::vector<std::pair<double, double>>& ranges, int nclasses) {
  std::string s = "  <Transformations NTransformations=\"1\">\n    <Transform Name=\"Normalize\">\n";
  for (int c = 0; c <= nclasses; ++c) {
    s += "      <Class ClassIndex=\"" + std::to_string(c) + "\">\n        <Ranges>\n";
    for (std::size_t i = 0; i < ranges.size(); ++i) {
      // Only the all-classes entry is meant to be used; the others are deliberately wrong.
      const double lo = c == nclasses ? ranges[i].first : -77, hi = c == nclasses ? ranges[i].second : 99;
      s += "          <Range Index=\"" + std::to_string(i) + "\" Min=\"" + std::to_string(lo) + "\" Max=\"" + std::to_string(hi) + "\"/>\n";
    }
    s += "        </Ranges>\n      </Class>\n";
  }
  return s + "    </Transform>\n  </Transformations>\n";
}

FileParts AdaBoostStumps() {
  FileParts p;
  p.options = {{"BoostType", "AdaBoost"}, {"UseYesNoLeaf", "True"}};
  p.weights = kStumps;
  return p;
}

FileParts PurityStumps() {
  FileParts p = AdaBoostStumps();
  p.options = {{"BoostType", "AdaBoost"}, {"UseYesNoLeaf", "False"}};
  return p;
}

// Releases before 4.1 compared a plain cut with '>'.
FileParts OldReleaseStumps() {
  FileParts p = AdaBoostStumps();
  p.release = "4.0.3 [262147]";
  return p;
}

FileParts GradClassification() {
  FileParts p;
  p.method = "BDT::BDTG";
  p.variables = {"x"};
  p.options = {{"BoostType", "Grad"}};
  p.weights = "  <Weights NTrees=\"2\" AnalysisType=\"0\">\n" + Stump(0, "0", "-0.5", "0.5", "1", 0) + Stump(0, "1", "-0.25", "0.25", "1", 1) + "  </Weights>\n";
  return p;
}

FileParts GradRegression() {
  FileParts p;
  p.method = "BDT::BDTG";
  p.variables = {"x"};
  p.targets = {"t"};
  p.nclasses = 1;
  p.options = {{"BoostType", "Grad"}};
  p.transformations = NormalizeRanges({{0, 10}, {100, 200}}, 0);
  p.weights = "  <Weights NTrees=\"1\" AnalysisType=\"1\">\n" + Stump(0, "0", "-0.4", "0.4", "0.1", 0) + "  </Weights>\n";
  return p;
}

FileParts FisherNode() {
  FileParts p;
  p.method = "BDT::BDTMitFisher";
  p.options = {{"BoostType", "AdaBoost"}};
  p.weights =
      "  <Weights NTrees=\"1\" AnalysisType=\"0\">\n"
      "    <BinaryTree type=\"DecisionTree\" boostWeight=\"1\" itree=\"0\">\n"
      "      <Node pos=\"s\" depth=\"0\" NCoef=\"3\" fC0=\"1\" fC1=\"-1\" fC2=\"0.5\" IVar=\"-1\" Cut=\"0\" cType=\"1\" res=\"0\" rms=\"0\" purity=\"0.5\" nType=\"0\">\n"
      "        <Node pos=\"l\" depth=\"1\" NCoef=\"0\" IVar=\"-1\" Cut=\"0\" cType=\"1\" res=\"0\" rms=\"0\" purity=\"0\" nType=\"-1\"/>\n"
      "        <Node pos=\"r\" depth=\"1\" NCoef=\"0\" IVar=\"-1\" Cut=\"0\" cType=\"1\" res=\"0\" rms=\"0\" purity=\"1\" nType=\"1\"/>\n"
      "      </Node>\n    </BinaryTree>\n  </Weights>\n";
  return p;
}

FileParts Decorrelated() {
  FileParts p;
  p.method = "BDT::BDTD";
  p.options = {{"BoostType", "AdaBoost"}};
  // Class 0 and class 1 matrices are deliberately wrong: the all-classes one (third) is used.
  p.transformations =
      "  <Transformations NTransformations=\"1\">\n    <Transform Name=\"Decorrelation\">\n"
      "      <Matrix Rows=\"2\" Columns=\"2\">5 5 5 5</Matrix>\n"
      "      <Matrix Rows=\"2\" Columns=\"2\">-3 0 0 -3</Matrix>\n"
      "      <Matrix Rows=\"2\" Columns=\"2\">1 0 -1 1</Matrix>\n"
      "    </Transform>\n  </Transformations>\n";
  p.weights = "  <Weights NTrees=\"1\" AnalysisType=\"0\">\n" + Stump(1, "0", "0", "0", "1", 0) + "  </Weights>\n";
  return p;
}

FileParts NetworkCE() {
  FileParts p;
  p.method = "MLP::MLP";
  p.options = {{"NeuronType", "tanh"}, {"NeuronInputType", "sum"}, {"EstimatorType", "CE"}};
  p.transformations = NormalizeRanges({{0, 2}, {0, 4}}, 2);
  p.weights =
      "  <Weights>\n    <Layout NLayers=\"3\">\n"
      "      <Layer Index=\"0\" NNeurons=\"3\">\n"
      "        <Neuron NSynapses=\"2\">1 -1</Neuron>\n        <Neuron NSynapses=\"2\">0.5 0</Neuron>\n        <Neuron NSynapses=\"2\">0 1</Neuron>\n"
      "      </Layer>\n      <Layer Index=\"1\" NNeurons=\"3\">\n"
      "        <Neuron NSynapses=\"1\">2</Neuron>\n        <Neuron NSynapses=\"1\">-1</Neuron>\n        <Neuron NSynapses=\"1\">0.5</Neuron>\n"
      "      </Layer>\n      <Layer Index=\"2\" NNeurons=\"1\">\n        <Neuron NSynapses=\"0\"/>\n      </Layer>\n"
      "    </Layout>\n  </Weights>\n";
  return p;
}

FileParts Neighbours(bool useWeight, int nevents = 6, bool regression = false) {
  FileParts p;
  p.method = "KNN::KNN";
  p.options = {{"nkNN", "3"}, {"ScaleFrac", "0"}, {"UseWeight", useWeight ? "True" : "False"}, {"UseKernel", "False"}};
  const char* events[] = {
      "<Event Type=\"1\" Weight=\"1\">0 0</Event>", "<Event Type=\"2\" Weight=\"1\">2 0</Event>",
      "<Event Type=\"1\" Weight=\"1\">0 2</Event>", "<Event Type=\"2\" Weight=\"2\">2 2</Event>",
      "<Event Type=\"1\" Weight=\"1\">5 5</Event>", "<Event Type=\"2\" Weight=\"1\">6 6</Event>"};
  p.weights = "  <Weights NEvents=\"" + std::to_string(nevents) + "\" NVar=\"2\" NTgt=\"" + (regression ? "1" : "0") + "\">\n";
  for (int i = 0; i < nevents; ++i) {
    std::string e = events[i];
    // Regression target of event i: 10 (i + 1).
    if (regression) e.insert(e.find("</Event>"), " " + std::to_string(10 * (i + 1)));
    p.weights += "    " + e + "\n";
  }
  if (regression) {
    p.targets = {"t"};
    p.nclasses = 1;
  }
  p.weights += "  </Weights>\n";
  return p;
}

struct OutputCase {
  const char* name;
  FileParts (*parts)();
  std::vector<float> input;
  double expected;
};

void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

class HandComputed : public ::testing::TestWithParam<OutputCase> {};

TEST_P(HandComputed, OutputMatches) {
  const OutputCase& c = GetParam();
  const FileParts parts = c.parts();
  const std::string path = tmvatest::WriteFile(std::string(c.name) + ".weights.xml", tmvatest::Text(parts));
  TMVA::Reader reader("!Color:Silent");
  std::vector<float> bound(parts.variables.size());
  for (std::size_t i = 0; i < bound.size(); ++i) reader.AddVariable(parts.variables[i], &bound[i]);
  ASSERT_NE(reader.BookMVA("tag", path), nullptr);
  for (std::size_t i = 0; i < bound.size(); ++i) bound[i] = c.input[i];
  const double fromPointers = reader.EvaluateMVA("tag");
  EXPECT_NEAR(fromPointers, c.expected, 1e-6);
  EXPECT_EQ(fromPointers, reader.EvaluateMVA(c.input, "tag")) << "bound and given values disagree";
}

double Tanh(double x) { return std::tanh(x); }

INSTANTIATE_TEST_SUITE_P(
    Reader, HandComputed,
    ::testing::Values(
        // Weighted vote of two stumps (weights 2 and 1); the second has cType 0 (inverted).
        OutputCase{"ada_both_signal", AdaBoostStumps, {1, 0}, 1.0},
        OutputCase{"ada_both_background", AdaBoostStumps, {0, 2}, -1.0},
        OutputCase{"ada_cut_is_inclusive", AdaBoostStumps, {0.5f, 1}, 1.0 / 3},
        OutputCase{"ada_split_vote", AdaBoostStumps, {0, 0}, -1.0 / 3},
        OutputCase{"ada_old_release_cut_is_exclusive", OldReleaseStumps, {0.5f, 1}, -1.0 / 3},
        OutputCase{"ada_purity_leaves", PurityStumps, {1, 0}, (2 * 0.8 + 0.6) / 3},
        OutputCase{"grad_high", GradClassification, {2}, Tanh(0.75)},
        OutputCase{"grad_middle", GradClassification, {0.5f}, Tanh(0.25)},
        OutputCase{"grad_low", GradClassification, {-1}, -Tanh(0.75)},
        // Regression: x' = 2x/10 - 1; response +-0.4 plus 0.1 of tree 0; target range 100..200.
        OutputCase{"grad_regression_high", GradRegression, {7}, 175.0},
        OutputCase{"grad_regression_low", GradRegression, {2}, 135.0},
        // Fisher node: right when 0.5 + x - y > 0 (strictly).
        OutputCase{"fisher_right", FisherNode, {1, 1}, 1.0},
        OutputCase{"fisher_left", FisherNode, {0, 1}, -1.0},
        OutputCase{"fisher_on_the_cut_goes_left", FisherNode, {0, 0.5f}, -1.0},
        // Decorrelation y' = y - x, then a stump on y' >= 0.
        OutputCase{"decorrelated_above", Decorrelated, {1, 2}, 1.0},
        OutputCase{"decorrelated_below", Decorrelated, {2, 1}, -1.0},
        // Normalised inputs, tanh hidden layer, sigmoid output.
        OutputCase{"mlp_corner", NetworkCE, {2, 0}, 0.8060013652224327},
        OutputCase{"mlp_centre", NetworkCE, {1, 2}, 0.434971869810976},
        // k = 3 of the 5 nearest; (1,1) is equally far from the first four events: the
        // lower stored indices win the tie.
        OutputCase{"knn_tie_by_index", [] { return Neighbours(true); }, {1, 1}, 2.0 / 3},
        OutputCase{"knn_weighted", [] { return Neighbours(true); }, {2, 2}, 1.0 / 4},
        OutputCase{"knn_counted", [] { return Neighbours(false); }, {2, 2}, 1.0 / 3}),
    [](const auto& info) { return std::string(info.param.name); });

struct Failure {
  const char* name;
  std::string text;  ///< file content ("" = no file)
  std::vector<std::string> variables, spectators;
  const char* cause;  ///< expected in the message
};

std::string Replace(std::string s, const std::string& from, const std::string& to) {
  s.replace(s.find(from), from.size(), to);
  return s;
}

void PrintTo(const Failure& f, std::ostream* os) { *os << f.name; }

class BookingFailure : public ::testing::TestWithParam<Failure> {};

TEST_P(BookingFailure, IsFatalAndNamesTheFile) {
  const Failure& f = GetParam();
  const std::string path = f.text.empty() ? ::testing::TempDir() + "absent.weights.xml"
                                          : tmvatest::WriteFile(std::string(f.name) + ".weights.xml", f.text);
  TMVA::Reader reader;
  std::vector<float> values(f.variables.size()), specs(f.spectators.size());
  for (std::size_t i = 0; i < values.size(); ++i) reader.AddVariable(f.variables[i], &values[i]);
  for (std::size_t i = 0; i < specs.size(); ++i) reader.AddSpectator(f.spectators[i], &specs[i]);
  ::testing::internal::CaptureStderr();
  try {
    reader.BookMVA("BDT method", path);
    ::testing::internal::GetCapturedStderr();
    FAIL() << "booked";
  } catch (const std::runtime_error& e) {
    const std::string printed = ::testing::internal::GetCapturedStderr();
    const std::string what = e.what();
    EXPECT_NE(what.find("<Reader::BookMVA>"), std::string::npos) << what;
    EXPECT_NE(what.find(path), std::string::npos) << what;
    EXPECT_NE(what.find(f.cause), std::string::npos) << what;
    EXPECT_EQ(printed, "<FATAL> " + what + "\n");
  }
  EXPECT_EQ(reader.FindMVA("BDT method"), nullptr);
}

const std::string kGood = tmvatest::Text(AdaBoostStumps());
FileParts WithSpectator() {
  FileParts p = AdaBoostStumps();
  p.spectators = {"isSig", "myW"};
  return p;
}

INSTANTIATE_TEST_SUITE_P(
    Reader, BookingFailure,
    ::testing::Values(
        Failure{"missing_file", "", {"x", "y"}, {}, "cannot open"},
        Failure{"malformed", Replace(kGood, "</Options>", "</Option>"), {"x", "y"}, {}, "line 10: malformed XML: expected end of tag 'Options'"},
        Failure{"variable_order", kGood, {"y", "x"}, {}, "the variables of the file (\"x\", \"y\") are not the reader's (\"y\", \"x\")"},
        Failure{"missing_spectator", tmvatest::Text(WithSpectator()), {"x", "y"}, {"isSig"}, "the spectators of the file (\"isSig\", \"myW\") are not the reader's (\"isSig\")"},
        Failure{"unsupported_method", Replace(kGood, "BDT::BDT", "Likelihood::Likelihood"), {"x", "y"}, {}, "unsupported method type 'Likelihood'"},
        Failure{"unsupported_boost", Replace(kGood, ">AdaBoost<", ">RealAdaBoost<"), {"x", "y"}, {}, "unsupported BoostType 'RealAdaBoost'"},
        Failure{"unsupported_transform", Replace(kGood, "<Transformations NTransformations=\"0\"/>", "<Transformations NTransformations=\"1\"><Transform Name=\"Gauss\"/></Transformations>"), {"x", "y"}, {}, "unsupported transformation 'Gauss'"},
        Failure{"nested_too_deep", "<MethodSetup Method=\"BDT::BDT\">" + [] { std::string s; for (int i = 0; i < 300; ++i) s += "<a>"; return s; }(), {"x", "y"}, {}, "elements nested deeper than 256 levels"},
        Failure{"tree_count", Replace(kGood, "NTrees=\"2\"", "NTrees=\"3\""), {"x", "y"}, {}, "NTrees is 3 but 2 trees follow"},
        Failure{"dtd", Replace(kGood, "<MethodSetup", "<!DOCTYPE MethodSetup SYSTEM \"/etc/passwd\">\n<MethodSetup"), {"x", "y"}, {}, "not allowed"},
        Failure{"knn_fewer_than_k_plus_2", tmvatest::Text(Neighbours(true, 4)), {"x", "y"}, {}, "4 stored events are fewer than nkNN + 2 = 5"},
        Failure{"knn_too_few_to_scale", Replace(tmvatest::Text(Neighbours(true)), ">0</Option>", ">0.8</Option>"), {"x", "y"}, {}, "too few to scale"}),
    [](const auto& info) { return std::string(info.param.name); });

class ReaderUse : public ::testing::Test {
 protected:
  void SetUp() override {
    path = tmvatest::WriteFile("use.weights.xml", tmvatest::Text(AdaBoostStumps()));
    reader.AddVariable("x", &x);
    reader.AddVariable("y", &y);
    reader.BookMVA("BDT method", path);
  }
  std::string Fatal(const std::function<void()>& call) {
    ::testing::internal::CaptureStderr();
    try {
      call();
    } catch (const std::runtime_error& e) {
      ::testing::internal::GetCapturedStderr();
      return e.what();
    }
    ::testing::internal::GetCapturedStderr();
    return "no error";
  }
  TMVA::Reader reader;
  float x = 0, y = 0;
  std::string path;
};

TEST_F(ReaderUse, MisuseIsFatal) {
  EXPECT_EQ(Fatal([&] { reader.BookMVA("BDT method", path); }),
            "<Reader::BookMVA> method tag \"BDT method\" is already booked (weight file \"" + path + "\")");
  EXPECT_EQ(Fatal([&] { reader.EvaluateMVA(std::vector<float>{1}, "BDT method"); }),
            "<Reader::EvaluateMVA> method \"BDT method\" takes 2 values, 1 given");
  EXPECT_EQ(Fatal([&] { reader.AddVariable("z", &x); }),
            "<Reader::AddVariable> variable \"z\" added after a method was booked; the booked methods would read the wrong inputs");
  EXPECT_EQ(Fatal([&] { reader.AddSpectator("s", &x); }), "<Reader::AddSpectator> spectator \"s\" added after a method was booked");
  EXPECT_EQ(Fatal([&] { reader.EvaluateMVA("BDTG"); }),
            "<Reader::EvaluateMVA> no method booked under tag \"BDTG\" (booked: \"BDT method\")");
  EXPECT_EQ(Fatal([&] { reader.EvaluateRegression("BDT method"); }),
            "<Reader::EvaluateRegression> method \"BDT method\" is a classifier, not a regression");
  EXPECT_EQ(Fatal([] { TMVA::Reader bad("Silent:Colour"); }), "<Reader::Reader> unknown option 'colour' in \"Silent:Colour\"");
}

TEST_F(ReaderUse, FindAndIntInputs) {
  TMVA::IMethod* m = reader.FindMVA("BDT method");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(std::string(m->GetMethodTypeName().Data()), "BDT");
  EXPECT_FALSE(m->IsRegression());
  TMVA::Reader ints;
  int ix = 1;
  float fy = 0;
  ints.AddVariable("x", &ix);
  ints.AddVariable("y", &fy);
  ints.BookMVA("t", path);
  EXPECT_DOUBLE_EQ(ints.EvaluateMVA("t"), 1.0);
}

// Expressions are compared as UTF-8 text, escapes resolved.
TEST(ReaderVariables, ExpressionsMatchAsText) {
  FileParts p = AdaBoostStumps();
  p.variables = {"\u00e9nergie", "a&lt;b"};
  const std::string path = tmvatest::WriteFile("text.weights.xml", tmvatest::Text(p));
  TMVA::Reader reader;
  float x = 1, y = 0;
  reader.AddVariable("\u00e9nergie", &x);
  reader.AddVariable("a<b", &y);
  ASSERT_NE(reader.BookMVA("t", path), nullptr);
  EXPECT_DOUBLE_EQ(reader.EvaluateMVA("t"), 1.0);
}

TEST(ReaderRegression, TargetsByIndexAndVector) {
  const std::string path = tmvatest::WriteFile("regression.weights.xml", tmvatest::Text(GradRegression()));
  TMVA::Reader reader;
  float x = 7;
  reader.AddVariable("x", &x);
  reader.BookMVA("BDTG", path);
  EXPECT_TRUE(reader.FindMVA("BDTG")->IsRegression());
  EXPECT_NEAR(reader.EvaluateRegression("BDTG")[0], 175.0, 1e-4);
  EXPECT_NEAR(reader.EvaluateRegression(0u, "BDTG"), 175.0, 1e-4);
}

// kNN regression at (2, 2): the nearest three are event 3 (weight 2, target 40), then events
// 1 and 2 (targets 20, 30).
TEST(ReaderRegression, NearestNeighbourTargets) {
  for (const auto& [useWeight, expected] : {std::pair{true, (2 * 40.0 + 20 + 30) / 4}, std::pair{false, (40.0 + 20 + 30) / 3}}) {
    const std::string path = tmvatest::WriteFile("knn_regression.xml", tmvatest::Text(Neighbours(useWeight, 6, true)));
    TMVA::Reader reader;
    float x = 2, y = 2;
    reader.AddVariable("x", &x);
    reader.AddVariable("y", &y);
    reader.BookMVA("KNN", path);
    EXPECT_NEAR(reader.EvaluateRegression(0u, "KNN"), expected, 1e-5) << useWeight;
  }
}

// Non-finite inputs: -999, one error line per method, never a floating-point trap.
TEST(ReaderNonFinite, MinusNineNineNineUnderTheTrap) {
  struct Method {
    const char* tag;
    FileParts parts;
  };
  const Method methods[] = {{"ada", AdaBoostStumps()}, {"fisher", FisherNode()}, {"bdtd", Decorrelated()},
                            {"mlp", NetworkCE()}, {"knn", Neighbours(true)}};
  TMVA::Reader reader;
  float x = 0, y = 0;
  reader.AddVariable("x", &x);
  reader.AddVariable("y", &y);
  for (const auto& m : methods) reader.BookMVA(m.tag, tmvatest::WriteFile(std::string("nan_") + m.tag + ".xml", tmvatest::Text(m.parts)));
  ::testing::internal::CaptureStderr();
  feenableexcept(FE_INVALID);
  const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
  for (const auto& m : methods) {
    for (float b : bad) {
      x = b;
      EXPECT_EQ(reader.EvaluateMVA(m.tag), -999) << m.tag;
      EXPECT_EQ(reader.EvaluateMVA(std::vector<float>{1, b}, m.tag), -999) << m.tag;
    }
  }
  fedisableexcept(FE_INVALID);
  const std::string printed = ::testing::internal::GetCapturedStderr();
  std::size_t lines = 0;
  for (char c : printed) lines += c == '\n';
  EXPECT_EQ(lines, std::size(methods)) << printed;
  EXPECT_NE(printed.find("<ERROR> <Reader::EvaluateMVA> method \"knn\": input variable 0 is not a finite number"), std::string::npos) << printed;
}

// A finite input that Normalize takes beyond float's range must not reach the network, where
// inf times a weight of 0 would raise the trap.
TEST(ReaderNonFinite, OverflowAfterTheTransformation) {
  FileParts p = NetworkCE();
  p.weights.replace(p.weights.find(">1 -1<"), 6, ">0 0<");
  p.transformations = NormalizeRanges({{0, 0.5}, {0, 4}}, 2);  // 3e38 maps to 1.2e39
  TMVA::Reader reader;
  float x = 3e38f, y = 1;
  reader.AddVariable("x", &x);
  reader.AddVariable("y", &y);
  reader.BookMVA("mlp", tmvatest::WriteFile("overflow.xml", tmvatest::Text(p)));
  ::testing::internal::CaptureStderr();
  feenableexcept(FE_INVALID);
  const double out = reader.EvaluateMVA("mlp");
  fedisableexcept(FE_INVALID);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "<ERROR> <Reader::EvaluateMVA> method \"mlp\": input variable 0 is out of range after the input transformations; the output is -999 (further cases are counted, not printed)\n");
  EXPECT_EQ(out, -999);
}

}  // namespace
