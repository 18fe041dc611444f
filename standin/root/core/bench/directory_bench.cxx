// A begin-run population of histograms (106,480) attached to a directory as they are read, then
// detached to outlive the file, looked up by name, or deleted with the directory. Each step must
// cost O(1) per object, whatever the order.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "TDirectory.h"
#include "TNamed.h"

namespace {

constexpr int kPopulation = 106480;

// Detaches itself when deleted, as a histogram does.
class Attached : public TNamed {
 public:
  explicit Attached(const char* name) : TNamed(name, "") {}
  ~Attached() override {
    if (fDir) fDir->Remove(this);
  }
  void AttachTo(TDirectory* dir) {
    fDir = dir;
    dir->Append(this, kTRUE);  // with replace, as a new histogram attaches itself
  }
  void Detach() {
    fDir->Remove(this);
    fDir = nullptr;
  }

 private:
  TDirectory* fDir = nullptr;
};

std::vector<std::unique_ptr<Attached>> MakePopulation(int n) {
  std::vector<std::unique_ptr<Attached>> objects;
  objects.reserve(size_t(n));
  for (int i = 0; i < n; ++i) objects.push_back(std::make_unique<Attached>(("h_" + std::to_string(i)).c_str()));
  return objects;
}

enum Order { kCreation, kReverse, kRandom };

void BM_AttachThenDetach(benchmark::State& state) {
  const auto order = static_cast<Order>(state.range(0));
  auto objects = MakePopulation(kPopulation);
  std::vector<Attached*> detachOrder;
  for (auto& obj : objects) detachOrder.push_back(obj.get());
  if (order == kReverse) std::reverse(detachOrder.begin(), detachOrder.end());
  if (order == kRandom) std::shuffle(detachOrder.begin(), detachOrder.end(), std::mt19937(42));
  for (auto _ : state) {
    TDirectory dir("run", "");
    for (auto& obj : objects) obj->AttachTo(&dir);
    for (Attached* obj : detachOrder) obj->Detach();
    benchmark::DoNotOptimize(dir.GetList()->GetSize());
  }
  state.SetItemsProcessed(state.iterations() * kPopulation);
}
BENCHMARK(BM_AttachThenDetach)
    ->ArgName("order")
    ->Arg(kCreation)
    ->Arg(kReverse)
    ->Arg(kRandom)
    ->Unit(benchmark::kMillisecond);

void BM_FindEveryObjectByName(benchmark::State& state) {
  auto objects = MakePopulation(kPopulation);
  TDirectory dir("run", "");
  for (auto& obj : objects) obj->AttachTo(&dir);
  std::vector<std::string> names;
  for (auto& obj : objects) names.emplace_back(obj->GetName());
  for (auto _ : state) {
    for (const std::string& name : names) benchmark::DoNotOptimize(dir.FindObject(name.c_str()));
  }
  for (auto& obj : objects) obj->Detach();
  state.SetItemsProcessed(state.iterations() * kPopulation);
}
BENCHMARK(BM_FindEveryObjectByName)->Unit(benchmark::kMillisecond);

// The directory deletes what is still attached; each object detaches itself on the way.
void BM_DeleteDirectoryWithObjects(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto* dir = new TDirectory("run", "");
    for (auto& obj : MakePopulation(kPopulation)) obj.release()->AttachTo(dir);
    state.ResumeTiming();
    delete dir;
  }
  state.SetItemsProcessed(state.iterations() * kPopulation);
}
BENCHMARK(BM_DeleteDirectoryWithObjects)->Unit(benchmark::kMillisecond);

}  // namespace
