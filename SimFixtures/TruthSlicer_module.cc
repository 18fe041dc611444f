// Simulated-event fixture, slicing stage: the noise slice (hits without any deposit; first, or
// last with "NoiseSliceLast"), then one slice per interaction holding the hits where that
// interaction deposits the most energy (interactions without hits get no slice). "OneSlice"
// instead puts a single unflagged slice of all hits.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "RecoBase/Cluster.h"
#include "RecoBaseHit/CellHit.h"
#include "Simulation/FLSHitList.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "canvas/Persistency/Common/Ptr.h"
#include "canvas/Persistency/Common/PtrVector.h"
#include "fhiclcpp/ParameterSet.h"

namespace simfix {

class TruthSlicer : public art::EDProducer {
public:
  explicit TruthSlicer(const fhicl::ParameterSet& p)
    : fHitLabel(p.get<std::string>("HitLabel", "calhit")),
      fDepositLabel(p.get<std::string>("DepositLabel", "geantgen")),
      fNoiseSliceLast(p.get<bool>("NoiseSliceLast", false)),
      fOneSlice(p.get<bool>("OneSlice", false))
  {
    produces<std::vector<rb::Cluster>>();
  }

  void produce(art::Event& evt) override
  {
    auto hits = evt.getValidHandle<std::vector<rb::CellHit>>(fHitLabel);
    auto slices = std::make_unique<std::vector<rb::Cluster>>();
    if (fOneSlice) {
      art::PtrVector<rb::CellHit> all;
      for (std::size_t i = 0; i < hits->size(); ++i) all.push_back(art::Ptr<rb::CellHit>(hits, i));
      slices->emplace_back(all, 0);
      evt.put(std::move(slices));
      return;
    }
    auto lists = evt.getValidHandle<std::vector<sim::FLSHitList>>(fDepositLabel);
    // Energy per interaction in each cell.
    std::map<std::pair<int, int>, std::map<std::size_t, double>> byCell;
    for (std::size_t k = 0; k < lists->size(); ++k)
      for (const sim::FLSHit& f : (*lists)[k].fHits) byCell[{f.GetPlaneID(), f.GetCellID()}][k] += f.GetEdep();

    art::PtrVector<rb::CellHit> noise;
    std::vector<art::PtrVector<rb::CellHit>> perTruth(lists->size());
    for (std::size_t i = 0; i < hits->size(); ++i) {
      const art::Ptr<rb::CellHit> hit(hits, i);
      auto it = byCell.find({hit->Plane(), hit->Cell()});
      if (it == byCell.end()) {
        noise.push_back(hit);
        continue;
      }
      std::size_t best = 0;
      double most = -1;
      for (const auto& [k, e] : it->second)
        if (e > most) most = e, best = k;
      perTruth[best].push_back(hit);
    }
    rb::Cluster noiseSlice(noise, 0);
    noiseSlice.SetNoise(true);
    if (!fNoiseSliceLast) slices->push_back(noiseSlice);
    for (const auto& s : perTruth)
      if (!s.empty()) slices->emplace_back(s, static_cast<int>(slices->size()));
    if (fNoiseSliceLast) slices->push_back(noiseSlice);
    evt.put(std::move(slices));
  }

private:
  std::string fHitLabel, fDepositLabel;
  bool fNoiseSliceLast, fOneSlice;
};

}  // namespace simfix

DEFINE_ART_MODULE(simfix::TruthSlicer)
