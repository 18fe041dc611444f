// Shower identification of one 100-plane shower (two hits per plane) on the far detector with
// every hypothesis' reference distributions in memory: set-up, the 11 × 2 log-likelihoods, the
// inverse profile and the shape variables. And the shower energy sums of 10 showers × 300 hits
// (every hit shared by two showers) once the per-event shared-hit map is built.
#include <benchmark/benchmark.h>

#include <deque>
#include <memory>

#include "GeometryObjects/PlaneGeo.h"
#include "GeometryObjects/test/GeometryFixture.h"
#include "ShowerLID/NuEEnergyAlg.h"
#include "ShowerLID/ParticleIDAlg.h"

namespace {

fhicl::ParameterSet EnergyConfig()
{
  fhicl::ParameterSet p;
  p.put("CorAbsCell", false);
  p.put("UseStdCellE", false);
  p.put("CorDataCell", false);
  p.put("UseUncalibHits", false);
  p.put("PEThreshold", 0.0);
  return p;
}

struct Sample {
  geo::GeometryBase geom{geotest::Config(geotest::Gdml("fardet-2013"))};
  std::deque<rb::CellHit> hits;
  std::deque<rb::Shower> showers;
  std::unique_ptr<slid::NuEEnergyAlg> energy;
  std::unique_ptr<slid::ParticleIDAlg> pid;

  art::Ptr<rb::CellHit> Hit(unsigned short plane, unsigned short cell, float pe)
  {
    rb::CellHit& h = hits.emplace_back();
    h.SetPlane(plane);
    h.SetCell(cell);
    h.SetView(geom.Plane(plane)->View());
    h.SetChannel(1000u * plane + cell);
    h.SetPE(pe);
    return art::Ptr<rb::CellHit>(art::ProductID(3), &h, hits.size() - 1);
  }

  Sample()
  {
    energy = std::make_unique<slid::NuEEnergyAlg>(EnergyConfig(), geom, [](const rb::CellHit& h, double) {
      rb::RecoHit r;
      r.SetPECorr(h.PE());
      r.SetMIP(h.PE() / 30);
      r.SetGeV(h.PE() / 100);
      return r;
    });
    pid = std::make_unique<slid::ParticleIDAlg>(fhicl::ParameterSet(), onyxdaq::cnv::kFARDET, energy.get(), false, geom);
    for (int h = 0; h < slid::kDEDXPARTICLETYPESIZE; ++h)
      for (int r = 0; r < slid::kNumXYRegion; ++r)
        for (int e = 0; e < slid::kNumEnergyBin; ++e) {
          auto make = [] {
            auto hist = std::make_unique<TH1D>("", "", 20, 0, 0.02);
            hist->SetDirectory(nullptr);
            for (int b = 1; b <= 20; ++b) hist->SetBinContent(b, 21 - b);
            hist->SetEntries(210);
            return hist;
          };
          auto& d = pid->Distribution(static_cast<slid::DedxParticleType>(h));
          for (int p = 0; p < slid::kNumLongitudinalPlane; ++p) d.SetLongitudinalPlaneHitDedxHist(r, e, p, make());
          for (int t = 0; t < slid::kNumTransversePlane; ++t) d.SetTransversePlaneCellDedxHist(r, e, t, make());
        }
    art::PtrVector<rb::CellHit> cells;
    for (unsigned short p = 100; p < 200; ++p) {
      cells.push_back(Hit(p, 200, 40));
      cells.push_back(Hit(p, 201, 20));
    }
    showers.emplace_back(rb::Prong(cells, TVector3(10, 10, 400), TVector3(0.1, 0, 1), 0), 0, 600);

    // Ten showers of 300 hits; neighbours share 150.
    std::vector<art::Ptr<rb::CellHit>> shared;
    for (int i = 0; i < 1650; ++i) shared.push_back(Hit(static_cast<unsigned short>(300 + i % 300), 100 + i / 300, 50));
    for (int s = 0; s < 10; ++s) {
      art::PtrVector<rb::CellHit> c;
      for (int k = 0; k < 300; ++k) c.push_back(shared[std::size_t(150 * s + k)]);
      rb::Prong prong(c, TVector3(0, 0, 1200), TVector3(0, 0, 1), s);
      for (unsigned k = 0; k < prong.NCell(); ++k) prong.SetWeight(k, 0.5);
      showers.emplace_back(prong, s + 1, 1800);
    }
  }
};

Sample& TheSample()
{
  static Sample s;
  return s;
}

void BM_ParticleIDPerShower(benchmark::State& state)
{
  Sample& s = TheSample();
  const rb::Shower* shower = &s.showers.front();
  const slid::ParticleIDAlg::ShowerCol col = {shower};
  unsigned int event = 0;
  for (auto _ : state) {
    const art::EventID id(1, 1, ++event);  // a new event: the set-up is redone
    double sum = 0;
    for (int h = 0; h < slid::kDEDXPARTICLETYPESIZE; ++h) {
      sum += s.pid->DedxLongLL(static_cast<slid::DedxParticleType>(h), shower, col, id);
      sum += s.pid->DedxTransLL(static_cast<slid::DedxParticleType>(h), shower, col, id);
    }
    sum += s.pid->DedxInverseLongLL(slid::kPHOTON, shower, col, id);
    sum += s.pid->GetGapVertexToShowerStart(shower, TVector3(0, 0, 390), id);
    sum += s.pid->Pi0Mass(col, 0, id) + s.pid->Radius(col, 0, id) + s.pid->GetMIPPlanes(shower, col, id);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_ParticleIDPerShower)->Unit(benchmark::kMicrosecond);

void BM_ShowerDepEnergyShared(benchmark::State& state)
{
  Sample& s = TheSample();
  slid::NuEEnergyAlg::ShowerCol col;
  for (std::size_t i = 1; i < s.showers.size(); ++i) col.push_back(&s.showers[i]);
  const art::EventID id(2, 1, 1);
  s.energy->ShowerDepEnergy(col.front(), col, id);  // builds the shared-hit map
  for (auto _ : state) {
    double sum = 0;
    for (const rb::Shower* sh : col) sum += s.energy->ShowerDepEnergy(sh, col, id);
    benchmark::DoNotOptimize(sum);
  }
  state.counters["per_hit"] = benchmark::Counter(3000, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ShowerDepEnergyShared)->Unit(benchmark::kMicrosecond);

}  // namespace
