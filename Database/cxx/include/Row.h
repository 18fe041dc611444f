// One loaded row of a conditions table: one cell per table column, in definition order, plus the
// validity channel and interval that validity tables carry in their "channel", "tv" and "tvend"
// columns.
#pragma once

#include "Database/cxx/include/Column.h"

#include <cstdint>
#include <ctime>
#include <vector>

namespace onyx {
namespace dbi {

class Row {
public:
  Row() = default;
  explicit Row(std::size_t ncol) : fCol(ncol) {}

  /// Cell i; precondition i < NCol() (not checked).
  Column& Col(int i) { return fCol[i]; }
  const Column& Col(int i) const { return fCol[i]; }
  int NCol() const { return static_cast<int>(fCol.size()); }
  uint64_t Channel() const { return fChannel; }
  time_t VldTime() const { return fVldTime; }
  time_t VldTimeEnd() const { return fVldTimeEnd; }

  bool fInDB = false;
  bool fIsVldRow = false;
  int fNModified = 0;
  uint64_t fChannel = 0;
  time_t fVldTime = 0;
  time_t fVldTimeEnd = 0;
  std::vector<Column> fCol;
};

}  // namespace dbi
}  // namespace onyx
