// Pixel thresholds of a DAQ configuration, for the listed DCMs.
#pragma once

#include "DatabaseUtils/ConfigDataTree.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dbutils {
namespace daqconfig {

class PixelThresholds {
public:
  /// Reads the thresholds of configuration `cfg` for the DCMs in `dcms` (ONYXDAQ_ENVIRONMENT set).
  PixelThresholds(const int64_t& cfg, std::vector<std::string> dcms);
  virtual ~PixelThresholds() = default;

  bool hasValidData() const { return _hasValidData; }
  /// The 32 thresholds of the FEB, by pixel; false (list untouched) when not configured or bad.
  bool getThresholdsForFEB(const std::string& dcm, const int& feb, std::vector<int16_t>& thresholds) const;

private:
  bool _hasValidData = false;
  std::shared_ptr<ConfigDataTree> _pixelThresholdDataSet;
};

}  // namespace daqconfig
}  // namespace dbutils
