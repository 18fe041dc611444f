// The slicing-quality table of one spill from the back-tracking service: one row per slice (noise
// flag, hit count) with one cell per interaction, and the noise hits in the noise slice. Shared by
// the slicing-quality analyzer and the main job's summary so both judge the same figures.
#pragma once

#include <vector>

#include "MCCheater/BackTracker.h"
#include "RecoBase/Cluster.h"
#include "Slicer/func/SlicingQuality.h"
#include "canvas/Persistency/Common/PtrVector.h"

namespace slicer {

inline std::vector<SliceTruthRow> SliceTruthRows(const cheat::BackTracker& bt, const art::PtrVector<rb::Cluster>& slices,
                                                 unsigned int& noiseHitsInNoiseSlice)
{
  const auto table = bt.SlicesToMCTruthsTable(slices);
  std::vector<SliceTruthRow> rows(table.size());
  noiseHitsInNoiseSlice = 0;
  for (size_t s = 0; s < table.size(); ++s) {
    rows[s].isNoise = slices[s]->IsNoise();
    rows[s].hits = slices[s]->NCell();
    for (const auto& e : table[s])
      rows[s].cells.push_back({e.efficiency, e.purity, e.energySlice, e.energyTotal, static_cast<unsigned int>(e.nSliceHits)});
    if (rows[s].isNoise)
      for (const auto& h : slices[s]->AllCells())
        if (bt.IsNoise(h)) ++noiseHitsInNoiseSlice;
  }
  return rows;
}

}  // namespace slicer
