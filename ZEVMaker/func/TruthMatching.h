// Slice-to-interaction matching of the summary producer: each slice gets at most one favourite
// interaction, the one that both ranks the slice best and is ranked best by it. Templates over the
// table cell so the rule runs on the truth service's cells and on plain test cells alike; a cell
// needs `neutrinoInt` (with isNull()), `efficiency`, `purity` and `energySlice`.
#pragma once

#include <cstddef>
#include <ostream>
#include <vector>

#include "cetlib_except/exception.h"

namespace zev {

/// How a truth record ranks slices and how a slice ranks truth records.
enum class FaveScore { kEfficiency, kPurity, kEnergy, kEfficiencyTimesPurity, kEfficiencyThenPurity };

namespace detail {

/// Running maximum kept in single precision. For the plain scores the double value is compared
/// with the widened maximum; for the product both sides are single precision.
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

/// Per row (slice) the column index of its favourite truth record, -1 when it has none. Throws
/// cet::exception "ZEVMaker" when a row's length differs from `nTruth`.
template <class Cell>
std::vector<int> FavouriteIds(std::size_t nTruth, const std::vector<std::vector<Cell>>& table, FaveScore score) {
  for (const auto& row : table)
    if (row.size() != nTruth)
      throw cet::exception("ZEVMaker") << "slc->size() == allNus.size(): Slice/truth table must be properly shaped ("
                                       << row.size() << " cells in a row, " << nTruth << " truth records)\n";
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

/// Diagnostic print of a table: per slice one line, per cell its efficiency, "*" where it is the
/// slice's favourite in `fave`, "@" where it is in `otherFave`, then nine blanks. Leaves the
/// stream in fixed notation with two decimals.
template <class Cell>
void DrawSliceTruthTable(std::ostream& out, const std::vector<std::vector<Cell>>& table, const std::vector<int>& fave,
                         const std::vector<int>& otherFave) {
  out.setf(std::ios::fixed, std::ios::floatfield);
  out.precision(2);
  out.width(2);
  for (std::size_t i = 0; i < table.size(); ++i) {
    for (std::size_t j = 0; j < table[i].size(); ++j) {
      const int col = static_cast<int>(j);
      out << table[i][j].efficiency << (i < fave.size() && fave[i] == col ? "*" : " ")
          << (i < otherFave.size() && otherFave[i] == col ? "@" : " ") << "         ";
    }
    out << '\n';
  }
}

template <class Cell>
void DrawSliceTruthTable(std::ostream& out, const std::vector<std::vector<Cell>>& table, const std::vector<int>& fave) {
  DrawSliceTruthTable(out, table, fave, std::vector<int>(fave.size(), -1));
}

}  // namespace zev
