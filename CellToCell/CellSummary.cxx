#include "CellToCell/CellSummary.h"

namespace c2c {

CellSummary::CellSummary() = default;

}  // namespace c2c
