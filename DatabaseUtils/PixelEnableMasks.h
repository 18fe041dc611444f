// FEB and pixel enable masks of a DAQ configuration, for the listed DCMs.
#pragma once

#include "DatabaseUtils/ConfigDataTree.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dbutils {
namespace daqconfig {

class PixelEnableMasks {
public:
  /// Reads the masks of configuration `cfg` for the DCMs (application names) in `dcms`; the
  /// caller sets ONYXDAQ_ENVIRONMENT to the detector name first.
  PixelEnableMasks(const int64_t& cfg, std::vector<std::string> dcms);
  virtual ~PixelEnableMasks() = default;

  bool hasValidData() const { return _hasValidData; }
  /// FEB enable mask of the DCM (bit f = FEB f); false (mask untouched) when not configured.
  bool getFEBEnableMask(const std::string& dcm, int64_t& mask) const;
  /// Whether FEB `feb` of the DCM is enabled.
  bool febIsEnabled(const std::string& dcm, const int& feb) const;
  /// Pixel enable mask of the FEB (bit p = pixel p); false (mask untouched) when not configured.
  bool getPixelEnableMask(const std::string& dcm, const int& feb, int32_t& mask) const;
  /// Number of enabled pixels of the FEB; 0 when not configured.
  int getEnabledPixelCountForFEB(const std::string& dcm, const int& feb) const;

private:
  bool _hasValidData = false;
  std::shared_ptr<ConfigDataTree> _febEnableMaskDataSet;
  std::shared_ptr<ConfigDataTree> _pixelEnableDataSet;
};

}  // namespace daqconfig
}  // namespace dbutils
