// Records of the detector's installation database: installed APDs and FEBs, electronics
// locations, and the process-wide map that joins them (far detector).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <libpq-fe.h>

namespace onyx {
namespace dbi {

class Table;

struct APDInfo {
  std::string _sn;
  uint32_t _barcode = 4294967295u;
  uint32_t _batch = 4294967295u;
  int32_t _temp = 2147483647;
  float _voltage = 4294967296.0f;
  uint32_t _module = 4294967295u;
  uint32_t _modcon = 4294967295u;
  double _installed = 0;
  std::vector<float> _pixelGain = std::vector<float>(32, 100.f);
};

struct FEBInfo {
  std::string _sn;
  float _intercept = 0;
  float _slope = 0;
  uint32_t _barcode = 0;
  uint32_t _module = 0;
  uint32_t _modcon = 0;
  double _installed = 0;
};
std::ostream& operator<<(std::ostream& os, const FEBInfo& f);

struct HardwareLocation {
  int32_t _detid = 0;
  uint32_t _diblock = 0, _dcm = 0, _feb = 0, _block = 0, _layer = 0, _layerPos = 0;
  bool operator<(const HardwareLocation& o) const
  {
    if (_diblock != o._diblock) return _diblock < o._diblock;
    if (_dcm != o._dcm) return _dcm < o._dcm;
    return _feb < o._feb;
  }
};
std::ostream& operator<<(std::ostream& os, const HardwareLocation& l);

/// Location -> (FEB, APD) of the far detector; replaced whole by RunHistory::MapHardwareToLocation.
extern std::map<HardwareLocation, std::pair<FEBInfo, APDInfo>> gLocToFA;

/// Runs `query` with `params` bound to $1, $2 ... on the hardware table. Returns the result
/// (caller releases it) or nullptr on any failure (warned under "RunHistory"; the connection is then
/// closed). The table keeps its connection open between queries.
PGresult* PerformPGQuery(const std::string& query, const std::vector<std::string>& params,
                         const std::unique_ptr<Table>& hwTable);
/// As above without parameters.
PGresult* PerformPGQuery(const std::string& query, const std::unique_ptr<Table>& hwTable);

/// Seconds since 1970 of a "YYYY-MM-DD hh:mm:ss" text read as UTC by fixed offsets; false (and a
/// warning) when the text is shorter than 19 characters.
bool TimestampToSeconds(const std::string& text, double& seconds);

}  // namespace dbi
}  // namespace onyx
