// Hot paths of the generator stand-in: construction on the far detector, one draw including the
// vertex, the weight calculators (one, and the 264 of a reweight table per interaction, with the
// record conversion alone), and the transport driver's overhead per event and per primary.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "TGeoManager.h"
#include "TGeoVolume.h"
#include "fhiclcpp/make_ParameterSet.h"
#include "nutools/EventGeneratorBase/GENIE/GENIEHelper.h"
#include "G4Event.hh"
#include "nutools/G4Base/ConvertMCTruthToG4.h"
#include "nutools/G4Base/G4Helper.h"
#include "nutools/G4Base/UserActionManager.h"
#include "nutools/NuReweight/NuReweight.h"

namespace {

std::string File(const char* name) {
  const char* build = std::getenv("ONYX_BUILD_DIR");
  return std::string(build ? build : ".") + "/Geometry/gdml/" + name;
}

TGeoManager* Far() {
  static TGeoManager* geo = TGeoManager::Import(File("fardet-2013.gdml").c_str());
  return geo;
}

fhicl::ParameterSet Config() {
  fhicl::ParameterSet ps;
  fhicl::make_ParameterSet("TopVolume: \"vDetEnclosure\" BeamDirection: [0, 0.0525358, 0.9986190] RandomSeed: 1 "
                           "EventsPerSpill: 1e12",
                           ps);
  return ps;
}

double FarMass() {
  static double mass = Far()->GetVolume("vDetEnclosure")->Weight();
  return mass;
}

void BM_ConstructFar(benchmark::State& state) {
  for (auto _ : state) {
    evgb::GENIEHelper helper(Config(), Far(), "fardet-2013.gdml", FarMass());
    benchmark::DoNotOptimize(helper.InteractionsPerPOT());
  }
}
BENCHMARK(BM_ConstructFar)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SampleFar(benchmark::State& state) {
  evgb::GENIEHelper helper(Config(), Far(), "fardet-2013.gdml", FarMass());
  helper.Stop();
  for (auto _ : state) {
    simb::MCTruth t;
    simb::MCFlux f;
    simb::GTruth g;
    benchmark::DoNotOptimize(helper.Sample(t, f, g));
  }
  state.counters["navigator_calls_per_vertex"] = double(helper.NavigatorCalls()) / helper.VerticesPlaced();
}
BENCHMARK(BM_SampleFar)->Unit(benchmark::kMicrosecond);

struct Sample {
  std::vector<std::pair<simb::MCTruth, simb::GTruth>> events;
  Sample() {
    evgb::GENIEHelper helper(Config(), Far(), "fardet-2013.gdml", FarMass());
    helper.Stop();
    for (int i = 0; i < 200; ++i) {
      simb::MCTruth t;
      simb::MCFlux f;
      simb::GTruth g;
      helper.Sample(t, f, g);
      events.emplace_back(std::move(t), g);
    }
  }
};
const Sample& Events() {
  static Sample s;
  return s;
}

void BM_RetrieveGHEP(benchmark::State& state) {
  Events();
  size_t i = 0;
  for (auto _ : state) {
    const auto& [t, g] = Events().events[i++ % Events().events.size()];
    benchmark::DoNotOptimize(rwgt::NuReweight::RetrieveGHEP(t, g));
  }
}
BENCHMARK(BM_RetrieveGHEP);

void BM_CalcWeightOneKnob(benchmark::State& state) {
  rwgt::NuReweight calc;
  calc.AddReweightValue(static_cast<rwgt::EReweightLabel>(state.range(0)), 1);
  calc.Configure();
  for (const auto& [t, g] : Events().events) calc.CalcWeight(t, g);  // tables filled on first use
  size_t i = 0;
  for (auto _ : state) {
    const auto& [t, g] = Events().events[i++ % Events().events.size()];
    benchmark::DoNotOptimize(calc.CalcWeight(t, g));
  }
}
BENCHMARK(BM_CalcWeightOneKnob)->Arg(rwgt::fReweightMaCCQE)->Arg(rwgt::fReweightMaCCRESshape)->Arg(rwgt::fReweightFrAbs_pi);

void BM_ReweightTable264(benchmark::State& state) {
  std::vector<std::unique_ptr<rwgt::NuReweight>> calcs;
  for (int k = 1; k <= rwgt::fReweightTheta_Delta2Npi; ++k) {
    if (k == rwgt::fReweightFormZone) continue;
    for (double s : {-2.0, -1.0, 1.0, 2.0}) {
      calcs.push_back(std::make_unique<rwgt::NuReweight>());
      calcs.back()->AddReweightValue(static_cast<rwgt::EReweightLabel>(k), s);
      calcs.back()->Configure();
    }
  }
  for (const auto& [t, g] : Events().events)
    for (auto& c : calcs) c->CalcWeight(t, g);  // shape tables are filled on first use, once per job
  size_t i = 0;
  for (auto _ : state) {
    const auto& [t, g] = Events().events[i++ % Events().events.size()];
    double sum = 0;
    for (auto& c : calcs) sum += c->CalcWeight(t, g);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_ReweightTable264)->Unit(benchmark::kMicrosecond);

// Conversion of a record to primaries alone (the driver's overhead per primary besides transport).
void BM_ConvertMCTruthToG4(benchmark::State& state) {
  g4b::ConvertMCTruthToG4 convert;
  simb::MCTruth truth;
  for (int i = 0; i < state.range(0); ++i) {
    simb::MCParticle p(i, i % 2 ? 13 : 211, "primary", -1, i % 2 ? 0.105658 : 0.13957, 1);
    p.AddTrajectoryPoint(TLorentzVector(0, 0, 10, 0), TLorentzVector(0, 0.1, 1, std::sqrt(1.01 + p.Mass() * p.Mass())));
    truth.Add(p);
  }
  convert.fTruths = {&truth};
  for (auto _ : state) {
    G4Event event;
    convert.GeneratePrimaries(&event);
    benchmark::DoNotOptimize(event.GetNumberOfPrimaryVertex());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ConvertMCTruthToG4)->Arg(1)->Arg(10)->Arg(100);

// Driver overhead: records of n neutrinos (transported straight out without interacting).
void BM_G4RunOverhead(benchmark::State& state) {
  g4b::UserActionManager::Instance()->Clear();
  g4b::G4Helper helper("", "QGSP_BERT", File("far-tiny16.gdml"));
  helper.InitPhysics();
  helper.SetUserAction();
  simb::MCTruth truth;
  for (int i = 0; i < state.range(0); ++i) {
    simb::MCParticle p(i, 14, "primary", -1, 0.0, 1);
    p.AddTrajectoryPoint(TLorentzVector(0, 0, 10, 0), TLorentzVector(0, 0, 1, 1));
    truth.Add(p);
  }
  for (auto _ : state) benchmark::DoNotOptimize(helper.G4Run(&truth));
}
BENCHMARK(BM_G4RunOverhead)->Arg(0)->Arg(1)->Arg(10)->Arg(100);

}  // namespace
