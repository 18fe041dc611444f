// Settings of one DAQ configuration read from the conditions database: the rows of one settings
// table for a configuration id, keyed by DCM application name and FEB place (-1 for DCM-wide
// settings). The schema is the detector named by ONYXDAQ_ENVIRONMENT (docs/conditions.md).
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace dbutils {
namespace daqconfig {

class ConfigDataTree {
public:
  /// Reads `columns` of `table` for configuration `cfg`, keeping the rows of the DCMs in `dcms`.
  /// `hasFeb` says whether the table has a "feb" column. Check Valid() afterwards.
  ConfigDataTree(const std::string& table, const std::vector<std::string>& columns, bool hasFeb,
                 const int64_t& cfg, const std::vector<std::string>& dcms);

  /// True when the table was read and holds at least one row for the listed DCMs.
  bool Valid() const { return fValid; }
  /// Field `column` (an index into the constructor's list) of (dcm, feb); false when there is no
  /// such row or the value is NULL (`value` untouched).
  bool Get(const std::string& dcm, int feb, std::size_t column, std::string& value) const;

private:
  bool fValid = false;
  std::map<std::pair<std::string, int>, std::vector<std::pair<bool, std::string>>> fRows;  ///< (isSet, text)
};

}  // namespace daqconfig
}  // namespace dbutils
