// Attenuation-fit constants read from CSV for the status-page and good-fit programs: loading
// with a clear failure, and the four values each program classifies a row by.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Database/cxx/include/Table.h"

namespace calib {

/// The definition of the attenuation constants table, on FW_SEARCH_PATH.
inline constexpr const char* kAttenConstsDef = "Calibration/tables/CalibAttenConstsVld.xml";
inline constexpr const char* kAttenPointsDef = "Calibration/tables/CalibAttenPointsVld.xml";

class FitTable {
public:
  /// Loads `csv` into a table of definition `def`; false after "cannot load <csv>" on stderr
  /// (missing or unreadable file, wrong field count, definition not found, and with
  /// `fitColumns` a table without the four columns Read needs).
  bool Load(const std::string& def, const std::string& csv, bool fitColumns = true);

  struct Fit {
    int channel = 0;
    double coeffExp = 0, attenLength = 0, chisq = 0;
  };
  /// Rows are numbered in input order (the conditions reader orders them by validity time and
  /// channel; the programs keep the file's order).
  /// The values of row i; false after a message on stderr naming the file, line and column
  /// when one of them is null or does not convert.
  bool Read(int i, Fit& fit) const;

  int NRow() const { return fTable ? fTable->NRow() : 0; }
  /// Row i in input order.
  const onyx::dbi::Row& Row(int i) const { return *fTable->GetRow(fOrder[i]); }
  /// The CSV line number of row i (1-based).
  int Line(int i) const { return fLines[i]; }
  const std::string& Path() const { return fPath; }

private:
  std::unique_ptr<onyx::dbi::Table> fTable;
  std::string fPath;
  std::vector<int> fOrder;  ///< table row of each row in input order
  std::vector<int> fLines;  ///< its line in the file
  int fChannel = -1, fCoeffExp = -1, fAttenLength = -1, fChisq = -1;
};

}  // namespace calib
