// The loading discipline the calibration caches share: a conditions table made from its
// definition file with the standard settings, filled from a CSV file or the database, and rows
// read value by value. Failures are cet::exceptions of the cache's category naming the table,
// the row and the column, so a job ends cleanly with its outputs closed.
#pragma once

#include <ctime>
#include <memory>
#include <string>

#include "Database/cxx/include/Table.h"

namespace calib::detail {

struct TableSetup {
  const char* category;     ///< the cache's message and exception category
  std::string definition;   ///< table definition file, found on FW_SEARCH_PATH
  int detector;             ///< detector id
  bool isData;              ///< data-type mask 2 (data) or 1 (simulation)
  std::string tag;          ///< set when not empty
  time_t minTS, maxTS;      ///< validity-time window
  std::string csvSource;    ///< empty: the database (Table::Load)
  std::string failText;     ///< the message of a failed load
  std::string csvLogPrefix = "Loading from ";
  std::string csvKey;       ///< the configuration key that named csvSource, for the messages
};

/// The table of `s.definition` with the standard settings applied, not loaded. A definition that
/// cannot be read throws with `s.failText`, the definition and the cause.
std::unique_ptr<onyx::dbi::Table> MakeTable(const TableSetup& s);

/// Loads `table` from `s.csvSource` (logging the prefix and the path) or, without a CSV source,
/// from the database; a failed load throws with `s.failText`, the table and the cause (for a CSV
/// file: the file and the key that named it). When
/// `fatal` is false a failed load logs `s.failText` as an error and returns false instead.
bool LoadTable(onyx::dbi::Table& table, const TableSetup& s, bool fatal = true);

/// Column index of `name`; a table without it throws naming the table and the column.
int ColumnIndex(onyx::dbi::Table& table, const char* category, const char* name);

/// Reads one value of row `irow`; false when it is missing or not a number.
template <typename T>
bool ReadValue(onyx::dbi::Table& table, int irow, int col, T& value)
{
  return table.GetRow(irow)->Col(col).Get(value);
}

/// The exception for a row whose value `column` could not be read (condition "ok").
[[noreturn]] void ThrowBadRow(onyx::dbi::Table& table, const char* category, int irow, const char* column);

/// The definition file on FW_SEARCH_PATH ("Calibration/tables/...").
std::string FindOnSearchPath(const std::string& name);

}  // namespace calib::detail
