// The mutual-best pairing of slices and truth records: a slice gets a record only when the record
// ranks that slice best and the slice ranks the record best. One rule for the reconstruction
// checks, the artificial-vertex producers and the summary producer. A template over the table
// cell, so it runs on the back-tracker's cells and on plain test cells alike; a cell needs
// `neutrinoInt` (with isNull()), `efficiency`, `purity` and `energySlice`. Free of the framework
// and of the back-tracker, so that any package may include it.
#pragma once

#include <cstddef>
#include <vector>

namespace cheat {

/// How a truth record ranks slices and how a slice ranks truth records.
enum class FaveScore { kEfficiency, kPurity, kEnergy, kEfficiencyTimesPurity, kEfficiencyThenPurity };

namespace detail {

/// Running maximum kept in single precision, starting at 0. For the plain scores the double value
/// is compared with the widened maximum; for the product both sides are single precision.
class RunningMax {
 public:
  explicit RunningMax(bool singlePrecisionCompare) : fSingle(singlePrecisionCompare) {}
  /// True (and the maximum raised) when `score` beats it; a NaN never does.
  bool Offer(double score) {
    if (fSingle) {
      const float s = static_cast<float>(score);
      if (!(s > fMax)) return false;
      fMax = s;
      return true;
    }
    if (!(score > static_cast<double>(fMax))) return false;
    fMax = static_cast<float>(score);
    return true;
  }

 private:
  bool fSingle;
  float fMax = 0;
};

template <class Cell>
double Score(const Cell& c, FaveScore s, bool sliceChooses) {
  switch (s) {
    case FaveScore::kEfficiency: return c.efficiency;
    case FaveScore::kPurity: return c.purity;
    case FaveScore::kEnergy: return c.energySlice;
    case FaveScore::kEfficiencyTimesPurity: return c.efficiency * c.purity;
    case FaveScore::kEfficiencyThenPurity: return sliceChooses ? c.purity : c.efficiency;
  }
  return 0;
}

}  // namespace detail

/// Per row (slice) the column index of its favourite truth record, -1 when it has none. Every row
/// must hold `nTruth` cells (the callers check the shape and report it their own way). Cells with
/// a null reference take no part; ties go to the lower index.
template <class Cell>
std::vector<int> MutualFavourites(std::size_t nTruth, const std::vector<std::vector<Cell>>& table, FaveScore score) {
  std::vector<int> fave(table.size(), -1);
  if (nTruth == 0) return fave;
  const bool single = score == FaveScore::kEfficiencyTimesPurity;

  std::vector<int> bestSlices(nTruth, -1);
  for (std::size_t j = 0; j < nTruth; ++j) {
    detail::RunningMax max(single);
    for (std::size_t i = 0; i < table.size(); ++i) {
      const Cell& c = table[i][j];
      if (c.neutrinoInt.isNull()) continue;
      if (max.Offer(detail::Score(c, score, false))) bestSlices[j] = static_cast<int>(i);
    }
  }
  for (std::size_t i = 0; i < table.size(); ++i) {
    detail::RunningMax max(single);
    int bestNu = -1;
    for (std::size_t j = 0; j < nTruth; ++j) {
      const Cell& c = table[i][j];
      if (c.neutrinoInt.isNull()) continue;
      if (max.Offer(detail::Score(c, score, true))) bestNu = static_cast<int>(j);
    }
    if (bestNu >= 0 && bestSlices[bestNu] == static_cast<int>(i)) fave[i] = bestNu;
  }
  return fave;
}

}  // namespace cheat
