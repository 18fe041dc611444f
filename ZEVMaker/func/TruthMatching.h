// Slice-to-interaction matching of the summary producer: each slice gets at most one favourite
// interaction, the one that both ranks the slice best and is ranked best by it (the shared rule of
// MCCheater/MutualFavourites.h, with the producer's shape check), and the diagnostic table print.
#pragma once

#include <cstddef>
#include <ostream>
#include <vector>

#include "MCCheater/MutualFavourites.h"
#include "cetlib_except/exception.h"

namespace zev {

/// How a truth record ranks slices and how a slice ranks truth records.
using FaveScore = cheat::FaveScore;

/// Per row (slice) the column index of its favourite truth record, -1 when it has none. Throws
/// cet::exception "ZEVMaker" when a row's length differs from `nTruth`.
template <class Cell>
std::vector<int> FavouriteIds(std::size_t nTruth, const std::vector<std::vector<Cell>>& table, FaveScore score) {
  for (const auto& row : table)
    if (row.size() != nTruth)
      throw cet::exception("ZEVMaker") << "slc->size() == allNus.size(): Slice/truth table must be properly shaped ("
                                       << row.size() << " cells in a row, " << nTruth << " truth records)\n";
  return cheat::MutualFavourites(nTruth, table, score);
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
