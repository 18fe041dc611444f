// Rebuilding the generator's event record of a 30-particle interaction, and the weights of 10
// engines: CalcWeightVector rebuilds the record once for all engines, ten CalcWeight calls ten
// times.
#include <benchmark/benchmark.h>

#include "../test/GeneratorRecords.h"
#include "Messenger/Messenger.h"
#include "ZEVReweight/ZEVReweight.h"

namespace {

zev::SRGenerator ThirtyParticles() {
  zev::SRGenerator g = zevtest::DeltaResonance();
  while (g.fParticleList.size() < 30)
    g.fParticleList.push_back(zevtest::Particle(111, 1, 2, -1, -1, 0.01 * double(g.fParticleList.size()), 0, 0.2, 0.25));
  return g;
}

void Quiet() { genie::Messenger::Instance()->SetPriorityLevel("ZEVReweight", pERROR); }

void BM_RetrieveGHEP30(benchmark::State& state) {
  Quiet();
  const zev::SRGenerator g = ThirtyParticles();
  cafrwgt::ZEVReweight rw;
  for (auto _ : state) benchmark::DoNotOptimize(rw.RetrieveGHEP(g));
}
BENCHMARK(BM_RetrieveGHEP30);

cafrwgt::ZEVReweight* TenEngines() {
  auto* rw = new cafrwgt::ZEVReweight;
  for (unsigned e = 0; e < 10; ++e) rw->AddReweightValue(e % 2 ? rwgt::fReweightMaCCRES : rwgt::fReweightMaCCQE, 0.5 + e, e);
  rw->Configure(-1);
  return rw;
}

void BM_CalcWeightVector10Engines(benchmark::State& state) {
  Quiet();
  const std::vector<zev::SRGenerator> gen = {ThirtyParticles()};
  std::unique_ptr<cafrwgt::ZEVReweight> rw(TenEngines());
  for (auto _ : state) benchmark::DoNotOptimize(rw->CalcWeightVector(gen));
}
BENCHMARK(BM_CalcWeightVector10Engines);

void BM_CalcWeight10Times(benchmark::State& state) {
  Quiet();
  const std::vector<zev::SRGenerator> gen = {ThirtyParticles()};
  std::unique_ptr<cafrwgt::ZEVReweight> rw(TenEngines());
  for (auto _ : state)
    for (unsigned e = 0; e < 10; ++e) benchmark::DoNotOptimize(rw->CalcWeight(gen, e));
}
BENCHMARK(BM_CalcWeight10Times);

}  // namespace
