// slicer::SlicingQuality: the slicing-quality figures of one slicer against the truth of the
// back-tracking service (func/SlicingQuality.h), printed as one block at the end of the job.
// Events without truth are counted as spills but add no interaction.
#include <iostream>
#include <string>
#include <vector>

#include "Slicer/func/SlicingQuality.h"

#include "MCCheater/BackTracker.h"
#include "RecoBase/Cluster.h"
#include "RecoBaseHit/CellHit.h"

#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/Ptr.h"
#include "canvas/Persistency/Common/PtrVector.h"
#include "fhiclcpp/ParameterSet.h"

namespace slicer {

class SlicingQualityAna : public art::EDAnalyzer {
public:
  explicit SlicingQualityAna(const fhicl::ParameterSet& pset)
    : fSlicerLabel(pset.get<std::string>("SlicerLabel")), fCellHitLabel(pset.get<std::string>("CellHitLabel"))
  {
  }

  void analyze(const art::Event& evt) override
  {
    art::ServiceHandle<cheat::BackTracker> bt;
    auto sliceHandle = evt.getValidHandle<std::vector<rb::Cluster>>(fSlicerLabel);
    auto hitHandle = evt.getValidHandle<std::vector<rb::CellHit>>(fCellHitLabel);
    if (!bt->HaveTruthInfo()) {
      fQuality.AddSpill({}, 0, 0);
      return;
    }
    art::PtrVector<rb::Cluster> slices;
    for (size_t i = 0; i < sliceHandle->size(); ++i) slices.push_back(art::Ptr<rb::Cluster>(sliceHandle, i));
    const auto table = bt->SlicesToMCTruthsTable(slices);

    std::vector<SliceTruthRow> rows(table.size());
    unsigned int noiseInNoiseSlice = 0;
    for (size_t s = 0; s < table.size(); ++s) {
      rows[s].isNoise = slices[s]->IsNoise();
      for (const auto& e : table[s]) rows[s].cells.push_back({e.efficiency, e.purity, e.energySlice, e.energyTotal});
      if (rows[s].isNoise)
        for (const auto& h : slices[s]->AllCells())
          if (bt->IsNoise(h)) ++noiseInNoiseSlice;
    }
    unsigned int noiseHits = 0;
    for (size_t i = 0; i < hitHandle->size(); ++i)
      if (bt->IsNoise(art::Ptr<rb::CellHit>(hitHandle, i))) ++noiseHits;
    fQuality.AddSpill(rows, noiseHits, noiseInNoiseSlice);
  }

  void endJob() override { std::cout << SlicingQuality::Format(fQuality.Figures(), fSlicerLabel) << std::flush; }

private:
  std::string fSlicerLabel;
  std::string fCellHitLabel;
  SlicingQuality fQuality;
};

}  // namespace slicer

DEFINE_ART_MODULE(slicer::SlicingQualityAna)
