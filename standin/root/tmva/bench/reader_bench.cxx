// Evaluation and booking costs of the TMVA reader stand-in, and the trainer's costs, on files
// the trainer writes for the purpose: a 1000-tree forest of depth 3 over 15 variables, the
// seven per-slice methods of library matching, kNN over 1e5 stored events (kd-tree against a
// plain scan of the same events), an 850-tree training on 1e5 events and a FANN network
// trained for 200 epochs on 1e5 events.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "Models.h"
#include "TMVA/Reader.h"
#include "Trainer.h"

namespace {

std::vector<mvatrain::Event> Sample(int nvar, int perClass, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::normal_distribution<double> g;
  std::vector<mvatrain::Event> out;
  for (int i = 0; i < 2 * perClass; ++i) {
    mvatrain::Event e;
    e.signal = i % 2 == 0;
    for (int v = 0; v < nvar; ++v) e.values.push_back(static_cast<float>(g(rng) + (e.signal ? 0.3 : -0.3)));
    out.push_back(e);
  }
  return out;
}

mvatrain::Recipe Recipe(const std::string& name, const std::string& method, int nvar, std::map<std::string, std::string> options) {
  mvatrain::Recipe r;
  r.name = name;
  r.method = method;
  r.methodName = name;
  for (int v = 0; v < nvar; ++v) r.variables.push_back({"v" + std::to_string(v), "v" + std::to_string(v), 'F'});
  r.options = std::move(options);
  r.output = "/tmp/onyx_tmva_bench_" + name + ".weights.xml";
  r.trainFraction = 0.9;
  return r;
}

// Runs `f` with standard output (the trainer's report) sent to /dev/null.
template <class F>
void Quietly(F&& f) {
  std::fflush(stdout);
  const int saved = dup(1);
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  close(null);
  f();
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
}

std::string Trained(const std::string& name, const std::string& method, int nvar, int perClass, std::map<std::string, std::string> options) {
  mvatrain::Recipe r = Recipe(name, method, nvar, std::move(options));
  Quietly([&] { mvatrain::Train(r, Sample(nvar, perClass, 1)); });
  return r.output;
}

const std::string& Forest1000() {
  static const std::string path = Trained("forest1000", "BDT", 15, 5000, {{"NTrees", "1000"}, {"MaxDepth", "3"}, {"BoostType", "AdaBoost"}, {"MinNodeSize", "1%"}});
  return path;
}

void BM_BdtEvaluate1000Trees15Vars(benchmark::State& state) {
  TMVA::Reader reader("Silent");
  std::vector<float> x(15, 0.1f);
  for (int v = 0; v < 15; ++v) reader.AddVariable("v" + std::to_string(v), &x[v]);
  reader.BookMVA("BDT", Forest1000());
  std::mt19937 rng(3);
  std::normal_distribution<float> g;
  for (auto _ : state) {
    for (auto& v : x) v = g(rng);
    benchmark::DoNotOptimize(reader.EvaluateMVA("BDT"));
  }
}
BENCHMARK(BM_BdtEvaluate1000Trees15Vars);

void BM_BookXml1000Trees(benchmark::State& state) {
  const std::string& path = Forest1000();  // trained once, outside the timing
  for (auto _ : state) {
    TMVA::Reader reader("Silent");
    std::vector<float> x(15);
    for (int v = 0; v < 15; ++v) reader.AddVariable("v" + std::to_string(v), &x[v]);
    benchmark::DoNotOptimize(reader.BookMVA("BDT", path));
  }
  state.SetLabel("booking one file");
}
BENCHMARK(BM_BookXml1000Trees)->Unit(benchmark::kMillisecond);

// Library matching's seven methods on one slice (6 variables).
void BM_SevenMethodsPerSlice(benchmark::State& state) {
  static const std::vector<std::pair<std::string, std::string>> files = {
      {"BDTG", Trained("lemBDTG", "BDT", 6, 5000, {{"NTrees", "850"}, {"BoostType", "Grad"}, {"Shrinkage", "0.1"}})},
      {"BDT", Trained("lemBDT", "BDT", 6, 5000, {{"NTrees", "850"}, {"BoostType", "AdaBoost"}})},
      {"BDTD", Trained("lemBDTD", "BDT", 6, 5000, {{"NTrees", "400"}, {"VarTransform", "Decorrelate"}})},
      {"BDTMitFisher", Trained("lemBDTF", "BDT", 6, 5000, {{"NTrees", "50"}, {"UseFisherCuts", "True"}})},
      {"MLP", Trained("lemMLP", "MLP", 6, 5000, {{"HiddenLayers", "N+5"}, {"NCycles", "20"}})},
      {"BDTG_CC", Trained("lemBDTGCC", "BDT", 6, 5000, {{"NTrees", "850"}, {"BoostType", "Grad"}, {"Shrinkage", "0.1"}})},
      {"MLP_CC", Trained("lemMLPCC", "MLP", 6, 5000, {{"HiddenLayers", "N+5"}, {"NCycles", "20"}})}};
  TMVA::Reader reader("Silent");
  std::vector<float> x(6, 0.1f);
  for (int v = 0; v < 6; ++v) reader.AddVariable("v" + std::to_string(v), &x[v]);
  for (const auto& [tag, path] : files) reader.BookMVA(tag, path);
  std::mt19937 rng(3);
  std::normal_distribution<float> g;
  for (auto _ : state) {
    for (auto& v : x) v = g(rng);
    for (const auto& f : files) benchmark::DoNotOptimize(reader.EvaluateMVA(f.first));
  }
}
BENCHMARK(BM_SevenMethodsPerSlice);

TMVA::Internal::NearestNeighbours& Knn100k() {
  static TMVA::Internal::NearestNeighbours knn = [] {
    TMVA::Internal::NearestNeighbours k;
    k.nvar = 4;
    k.k = 20;
    std::mt19937_64 rng(5);
    std::normal_distribution<float> g;
    for (int i = 0; i < 100000; ++i) {
      for (int v = 0; v < 4; ++v) k.values.push_back(g(rng));
      k.weight.push_back(1);
      k.signal.push_back(i % 2);
    }
    k.Prepare(0.8);
    return k;
  }();
  return knn;
}

void BM_KnnKdTree100k(benchmark::State& state) {
  const auto& knn = Knn100k();
  std::mt19937 rng(3);
  std::normal_distribution<float> g;
  float x[4];
  for (auto _ : state) {
    for (float& v : x) v = g(rng);
    benchmark::DoNotOptimize(knn.Classify(x));
  }
}
BENCHMARK(BM_KnnKdTree100k);

void BM_KnnPlainScan100k(benchmark::State& state) {
  const auto& knn = Knn100k();
  std::mt19937 rng(3);
  std::normal_distribution<float> g;
  float x[4];
  std::vector<std::int32_t> found;
  for (auto _ : state) {
    for (float& v : x) v = g(rng);
    knn.NearestByScan(x, 22, found);
    benchmark::DoNotOptimize(found.data());
  }
}
BENCHMARK(BM_KnnPlainScan100k);

void BM_KnnBook100k(benchmark::State& state) {
  static const std::string path = Trained("knn100k", "KNN", 4, 55556, {{"nkNN", "20"}, {"ScaleFrac", "0.8"}});
  for (auto _ : state) {
    TMVA::Reader reader("Silent");
    std::vector<float> x(4);
    for (int v = 0; v < 4; ++v) reader.AddVariable("v" + std::to_string(v), &x[v]);
    benchmark::DoNotOptimize(reader.BookMVA("KNN", path));
  }
}
BENCHMARK(BM_KnnBook100k)->Unit(benchmark::kMillisecond);

void BM_TrainBdt850Trees100kEvents15Vars(benchmark::State& state) {
  const auto sample = Sample(15, 50000, 2);
  for (auto _ : state) {
    mvatrain::Recipe r = Recipe("train850", "BDT", 15, {{"NTrees", "850"}, {"MaxDepth", "3"}, {"BoostType", "AdaBoost"}});
    r.trainFraction = 1;
    Quietly([&] { mvatrain::Train(r, sample); });
  }
}
BENCHMARK(BM_TrainBdt850Trees100kEvents15Vars)->Unit(benchmark::kSecond)->Iterations(1);

void BM_TrainFann100kEvents200Epochs(benchmark::State& state) {
  const auto sample = Sample(6, 50000, 2);
  for (auto _ : state) {
    mvatrain::Recipe r = Recipe("fann200", "FANN", 6, {{"NCycles", "200"}, {"HiddenLayers", "8"}});
    r.output = "/tmp/onyx_tmva_bench_fann200.net";
    r.trainFraction = 1;
    Quietly([&] { mvatrain::Train(r, sample); });
  }
}
BENCHMARK(BM_TrainFann100kEvents200Epochs)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
