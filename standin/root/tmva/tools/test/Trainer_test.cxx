// The trainer on synthetic samples: every method separates a separable sample, the readers
// reproduce the trainer's own evaluation from the written files, FANN networks export exactly,
// files are reproducible, and bad recipes or inputs are refused with a message naming them.
#include <cmath>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include <doublefann.h>
#include <gtest/gtest.h>

#include "TFile.h"
#include "TH1.h"
#include "TMVA/Reader.h"
#include "TMultiLayerPerceptron.h"
#include "TTree.h"
#include "Trainer.h"

namespace {

#ifdef ONYX_SANITIZE_BUILD
constexpr int kPerClass = 1500;  // the instrumented build is slower; the checks stay the same
#else
constexpr int kPerClass = 10000;
#endif

const std::vector<std::string> kNames = {"a", "b", "c", "d"};

// Four correlated Gaussian variables; the classes differ in their means.
std::vector<mvatrain::Event> Sample(int perClass, std::uint64_t seed, bool withTarget = false) {
  std::mt19937_64 rng(seed);
  std::normal_distribution<double> g;
  std::vector<mvatrain::Event> out;
  for (int i = 0; i < 2 * perClass; ++i) {
    mvatrain::Event e;
    e.signal = i % 2 == 0;
    const double shift = e.signal ? 1.1 : -1.1;
    const double a = g(rng) + shift, b = 0.7 * a + 0.7 * g(rng) + 0.3 * shift, c = g(rng) + shift, d = 0.5 * c + g(rng);
    e.values = {static_cast<float>(a), static_cast<float>(b), static_cast<float>(c), static_cast<float>(d)};
    if (withTarget) e.targets = {static_cast<float>(10 + 2 * a + b + 0.1 * g(rng))};
    out.push_back(e);
  }
  return out;
}

mvatrain::Recipe Base(const std::string& name, const std::string& method) {
  mvatrain::Recipe r;
  r.name = name;
  r.method = method;
  r.methodName = name;
  for (const auto& n : kNames) r.variables.push_back({n, n, 'F'});
  r.output = ::testing::TempDir() + name + ".weights.xml";
  r.seed = 17;
  return r;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct MethodCase {
  const char* name;
  const char* method;
  std::map<std::string, std::string> options;
};

void PrintTo(const MethodCase& c, std::ostream* os) { *os << c.name; }

class Methods : public ::testing::TestWithParam<MethodCase> {};

TEST_P(Methods, SeparatesAndTheReaderAgrees) {
  const MethodCase& c = GetParam();
  mvatrain::Recipe r = Base(c.name, c.method);
  r.options = c.options;
  ::testing::internal::CaptureStdout();
  const mvatrain::Report rep = mvatrain::Train(r, Sample(kPerClass, 5));
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_GT(rep.rocArea, 0.95) << printed;
  EXPECT_NE(printed.find("test ROC area"), std::string::npos) << printed;
  EXPECT_EQ(rep.trainSignal + rep.testSignal, static_cast<std::size_t>(kPerClass));

  TMVA::Reader reader("Silent");
  std::vector<float> x(4);
  for (std::size_t i = 0; i < 4; ++i) reader.AddVariable(kNames[i], &x[i]);
  reader.BookMVA(c.name, r.output);
  double worst = 0;
  for (std::size_t i = 0; i < rep.testEvents.size(); ++i) {
    x = rep.testEvents[i].values;
    worst = std::max(worst, std::fabs(reader.EvaluateMVA(c.name) - rep.testOutputs[i]));
  }
  EXPECT_LT(worst, 1e-6);

  // The same recipe, inputs and seed: the same bytes.
  const std::string first = Slurp(r.output);
  r.output += ".again";
  ::testing::internal::CaptureStdout();
  mvatrain::Train(r, Sample(kPerClass, 5));
  ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(first == Slurp(r.output)) << "a second training wrote a different file";
}

INSTANTIATE_TEST_SUITE_P(
    Trainer, Methods,
    ::testing::Values(
        MethodCase{"BDT", "BDT", {{"NTrees", "100"}, {"MaxDepth", "3"}, {"BoostType", "AdaBoost"}}},
        MethodCase{"BDTG", "BDT", {{"NTrees", "100"}, {"BoostType", "Grad"}, {"Shrinkage", "0.2"}, {"UseBaggedBoost", "True"}, {"BaggedSampleFraction", "0.5"}}},
        MethodCase{"BDTD", "BDT", {{"NTrees", "100"}, {"BoostType", "AdaBoost"}, {"VarTransform", "Decorrelate"}}},
        MethodCase{"BDTMitFisher", "BDT", {{"NTrees", "50"}, {"BoostType", "AdaBoost"}, {"UseFisherCuts", "True"}}},
        MethodCase{"BDTBagging", "BDT", {{"NTrees", "50"}, {"BoostType", "Bagging"}, {"UseYesNoLeaf", "False"}}},
        MethodCase{"MLP", "MLP", {{"HiddenLayers", "N+2"}, {"NeuronType", "tanh"}, {"NCycles", "60"}}},
        MethodCase{"KNN", "KNN", {{"nkNN", "30"}, {"ScaleFrac", "0.8"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Trainer, GradientBoostRegression) {
  mvatrain::Recipe r = Base("Eres", "BDT");
  r.targets = {{"t", "t", 'F'}};
  r.options = {{"NTrees", "200"}, {"BoostType", "Grad"}, {"Shrinkage", "0.2"}, {"MaxDepth", "3"}, {"VarTransform", "Normalize"}};
  ::testing::internal::CaptureStdout();
  const mvatrain::Report rep = mvatrain::Train(r, Sample(kPerClass / 2, 9, true));
  const std::string printed = ::testing::internal::GetCapturedStdout();
  // The target spreads by about 3.6; the regression must explain most of it.
  EXPECT_LT(rep.resolution, 0.5) << printed;
  EXPECT_LT(std::fabs(rep.bias), 0.05) << printed;
  TMVA::Reader reader;
  std::vector<float> x(4);
  for (std::size_t i = 0; i < 4; ++i) reader.AddVariable(kNames[i], &x[i]);
  reader.BookMVA("BDTG", r.output);
  for (std::size_t i = 0; i < rep.testEvents.size(); i += 7) {
    x = rep.testEvents[i].values;
    EXPECT_NEAR(reader.EvaluateRegression(0u, "BDTG"), rep.testOutputs[i], 1e-6 * std::fabs(rep.testOutputs[i]));
  }
}

// FANN's own output against the exported networks, on 1000 inputs.
TEST(Trainer, FannNetworksExportExactly) {
  auto sample = Sample(1500, 3);  // 3000 events: 1000 of them for the comparison
  {
    mvatrain::Recipe r = Base("ShowerNet", "ROOTMLP");
    r.layout = "@a,@b,@c,d:6:3:type";
    r.output = ::testing::TempDir() + "shower_net.txt";
    r.options = {{"NCycles", "50"}};
    r.trainFraction = 1 - 1000.0 / sample.size();
    ::testing::internal::CaptureStdout();
    const mvatrain::Report rep = mvatrain::Train(r, sample);
    ::testing::internal::GetCapturedStdout();
    ASSERT_GE(rep.testEvents.size(), 999u);
    TMultiLayerPerceptron mlp(r.layout.c_str());
    ASSERT_TRUE(mlp.LoadWeights(r.output.c_str()));
    double worst = 0;
    for (std::size_t i = 0; i < rep.testEvents.size(); ++i) {
      double in[4];
      for (int k = 0; k < 4; ++k) in[k] = rep.testEvents[i].values[k];
      worst = std::max(worst, std::fabs(mlp.Evaluate(0, in) - rep.testOutputs[i]));
    }
    EXPECT_LT(worst, 1e-6);
    EXPECT_GT(rep.rocArea, 0.9);
  }
  {
    mvatrain::Recipe r = Base("Fann", "FANN");
    r.output = ::testing::TempDir() + "net.fann";
    r.options = {{"NCycles", "50"}, {"HiddenLayers", "5"}};
    ::testing::internal::CaptureStdout();
    const mvatrain::Report rep = mvatrain::Train(r, sample);
    ::testing::internal::GetCapturedStdout();
    std::unique_ptr<fann, decltype(&fann_destroy)> net(fann_create_from_file(r.output.c_str()), fann_destroy);
    ASSERT_TRUE(net);
    double worst = 0;
    for (std::size_t i = 0; i < rep.testEvents.size() && i < 1000; ++i) {
      fann_type in[4];
      for (int k = 0; k < 4; ++k) in[k] = rep.testEvents[i].values[k];
      worst = std::max(worst, std::fabs(fann_run(net.get(), in)[0] - rep.testOutputs[i]));
    }
    EXPECT_LT(worst, 1e-9);
  }
}

// HiddenLayers terms: sizes or N (the number of inputs, here 4) with a factor and an offset.
TEST(Trainer, HiddenLayerTerms) {
  struct Case {
    const char* option;
    const char* layers;  // NNeurons per layer as written (bias included), or the refusal
  };
  const Case cases[] = {{"N+2", "5 7 1"}, {"2N-1,3", "5 8 4 1"}, {"N", "5 5 1"}, {"12", "5 13 1"},
                        {"N+x", "HiddenLayers \"N+x\": \"N+x\" is not a layer size"},
                        {"0", "HiddenLayers \"0\": \"0\" is not a layer size"},
                        {"4,", "HiddenLayers \"4,\": \"\" is not a layer size"}};
  for (const Case& c : cases) {
    mvatrain::Recipe r = Base("layers", "MLP");
    r.options = {{"HiddenLayers", c.option}};
    std::string got;
    try {
      mvatrain::WriteBootstrap(r);
      const std::string text = Slurp(r.output);
      for (std::size_t p = text.find("NNeurons=\""); p != std::string::npos; p = text.find("NNeurons=\"", p + 1)) {
        got += (got.empty() ? "" : " ") + text.substr(p + 10, text.find('"', p + 10) - p - 10);
      }
    } catch (const mvatrain::TrainError& e) {
      got = e.what();
      got = got.substr(got.find("HiddenLayers"));
    }
    EXPECT_EQ(got, c.layers) << c.option;
  }
}

std::string Refusal(const mvatrain::Recipe& r, const std::vector<mvatrain::Event>& events) {
  ::testing::internal::CaptureStdout();
  try {
    mvatrain::Train(r, events);
  } catch (const mvatrain::TrainError& e) {
    ::testing::internal::GetCapturedStdout();
    return e.what();
  }
  ::testing::internal::GetCapturedStdout();
  return "trained";
}

TEST(Trainer, RefusesOrDropsBadSamples) {
  mvatrain::Recipe r = Base("small", "BDT");
  r.options = {{"NTrees", "5"}};
  EXPECT_EQ(Refusal(r, Sample(99, 1)), "recipe \"small\": 99 signal events are fewer than 100 (min_events_per_class)");
  auto events = Sample(200, 1);
  events[7].values[2] = std::nanf("");
  EXPECT_EQ(Refusal(r, events), "recipe \"small\": event 7 has a non-finite value (set drop_nonfinite: true to drop such events)");
  r.dropNonFinite = true;
  ::testing::internal::CaptureStdout();
  const mvatrain::Report rep = mvatrain::Train(r, events);
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(rep.dropped, 1u);
  EXPECT_NE(printed.find("dropped 1 events with non-finite values"), std::string::npos) << printed;
  r.options = {{"BoostType", "RealAdaBoost"}};
  EXPECT_EQ(Refusal(r, Sample(200, 1)), "recipe \"small\": BoostType \"RealAdaBoost\" is not AdaBoost, Bagging or Grad");
}

// A recipe file reading a tree: classes from an integer branch, a weight branch, the missing
// and mistyped branches refused.
TEST(Trainer, RecipeFileAndTrees) {
  const std::string root = ::testing::TempDir() + "training.root";
  {
    TFile f(root.c_str(), "RECREATE");
    TTree& t = *new TTree("train", "training tree");  // the file owns it
    float a = 0, b = 0, w = 1;
    int cls = 0, n = 0;
    t.Branch("a", &a, "a/F");
    t.Branch("b", &b, "b/F");
    t.Branch("n", &n, "n/I");
    t.Branch("w", &w, "w/F");
    t.Branch("cls", &cls, "cls/I");
    std::mt19937_64 rng(2);
    std::normal_distribution<double> g;
    for (int i = 0; i < 600; ++i) {
      cls = i % 2;
      a = static_cast<float>(g(rng) + (cls ? 1.5 : -1.5));
      b = static_cast<float>(g(rng));
      n = i % 7;
      w = 1.0f + static_cast<float>(i % 3);
      t.Fill();
    }
    t.Write();
    f.Close();
  }
  const std::string recipe = ::testing::TempDir() + "recipe.fcl";
  auto write = [&](const std::string& vars) {
    std::ofstream(recipe) << "recipe: { name: \"tree_bdt\" method: \"BDT\" method_name: \"BDT\"\n"
                             "  output: \"" + ::testing::TempDir() + "tree_bdt.weights.xml\"\n"
                             "  report: \"" + ::testing::TempDir() + "tree_bdt.report.root\"\n"
                             "  input: { files: [\"" + root + "\"] tree: \"train\" class_branch: \"cls\" signal_value: 1 weight_branch: \"w\" }\n"
                             "  variables: [" + vars + "]\n"
                             "  options: { NTrees: 20 MaxDepth: 2 }\n  seed: 4 }\n";
  };
  write("{ expression: \"a\" }, { expression: \"n/2\" branch: \"n\" type: \"I\" }");
  const auto recipes = mvatrain::RecipesFromFile(recipe);
  ASSERT_EQ(recipes.size(), 1u);
  const mvatrain::Recipe& r = recipes[0];
  EXPECT_EQ(r.options.at("NTrees"), "20");
  const auto events = mvatrain::ReadEvents(r);
  ASSERT_EQ(events.size(), 600u);
  EXPECT_TRUE(events[1].signal);
  EXPECT_EQ(events[5].values[1], 5.0f);
  EXPECT_EQ(events[2].weight, 3.0);
  ::testing::internal::CaptureStdout();
  const mvatrain::Report rep = mvatrain::Train(r, events);
  ::testing::internal::GetCapturedStdout();
  EXPECT_GT(rep.rocArea, 0.9);
  {
    TFile report(r.report.c_str());
    ASSERT_TRUE(report.IsOpen());
    for (const auto& [name, count] : {std::pair{"output_test_signal", rep.testSignal}, std::pair{"output_train_background", rep.trainBackground}}) {
      TH1* h = dynamic_cast<TH1*>(report.Get(name));
      ASSERT_NE(h, nullptr) << name;
      EXPECT_EQ(h->GetEntries(), static_cast<double>(count)) << name;
    }
  }
  TMVA::Reader reader;
  float a = 0;
  int n = 0;
  reader.AddVariable("a", &a);
  reader.AddVariable("n/2", &n);
  EXPECT_NE(reader.BookMVA("BDT", r.output), nullptr);

  struct Bad {
    const char* vars;
    const char* message;
  };
  for (const Bad& bad : {Bad{"{ expression: \"x\" }", "has no branch \"x\""},
                         Bad{"{ expression: \"n\" }", "branch \"n\" is of type 'I', the recipe reads 'F'"}}) {
    write(bad.vars);
    const auto again = mvatrain::RecipesFromFile(recipe);
    try {
      mvatrain::ReadEvents(again[0]);
      ADD_FAILURE() << "read " << bad.vars;
    } catch (const mvatrain::TrainError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find("recipe \"tree_bdt\": input \"" + root + "\""), std::string::npos) << what;
      EXPECT_NE(what.find(bad.message), std::string::npos) << what;
    }
  }
  // Two trees, one per class, through the in-memory API.
  {
    TFile f(root.c_str());
    TTree* t = dynamic_cast<TTree*>(f.Get("train"));
    ASSERT_NE(t, nullptr);
    mvatrain::Recipe two = r;
    two.classBranch.clear();
    const auto sig = mvatrain::EventsFromTree(two, *t, 1);
    const auto bkg = mvatrain::EventsFromTree(two, *t, 0);
    ASSERT_EQ(sig.size(), 600u);
    EXPECT_TRUE(sig[0].signal);
    EXPECT_FALSE(bkg[0].signal);
    EXPECT_EQ(bkg[4].weight, 2.0);
  }
  std::ofstream(recipe) << "recipe: { method: \"SVM\" output: \"x\" variables: [ { expression: \"a\" } ] }\n";
  try {
    mvatrain::RecipesFromFile(recipe);
    ADD_FAILURE() << "accepted SVM";
  } catch (const mvatrain::TrainError& e) {
    EXPECT_EQ(std::string(e.what()), "recipe \"" + recipe + "\" (" + recipe + "): method \"SVM\" is not BDT, KNN, MLP, ROOTMLP or FANN");
  }
}

}  // namespace
