#include "DatabaseUtils/PixelEnableMasks.h"
#include "DatabaseUtils/PixelThresholds.h"

#include <bitset>
#include <cstdlib>
#include <sstream>

namespace dbutils {
namespace daqconfig {

PixelEnableMasks::PixelEnableMasks(const int64_t& cfg, std::vector<std::string> dcms)
  : _febEnableMaskDataSet(std::make_shared<ConfigDataTree>("daq_dcm_config", std::vector<std::string>{"feb_mask"}, false, cfg, dcms)),
    _pixelEnableDataSet(std::make_shared<ConfigDataTree>("daq_feb_config", std::vector<std::string>{"enabled", "pixel_mask"}, true, cfg, dcms))
{
  _hasValidData = _febEnableMaskDataSet->Valid() && _pixelEnableDataSet->Valid();
}

bool PixelEnableMasks::getFEBEnableMask(const std::string& dcm, int64_t& mask) const
{
  std::string text;
  if (!_febEnableMaskDataSet->Get(dcm, -1, 0, text)) return false;
  mask = std::strtoll(text.c_str(), nullptr, 10);
  return true;
}

bool PixelEnableMasks::febIsEnabled(const std::string& dcm, const int& feb) const
{
  int64_t mask = 0;
  if (feb < 0 || feb > 63 || !getFEBEnableMask(dcm, mask) || ((uint64_t(mask) >> feb) & 1u) == 0) return false;
  std::string enabled;
  // A FEB without its own row follows the DCM's mask.
  return !_pixelEnableDataSet->Get(dcm, feb, 0, enabled) || enabled == "t";
}

bool PixelEnableMasks::getPixelEnableMask(const std::string& dcm, const int& feb, int32_t& mask) const
{
  std::string text;
  if (!_pixelEnableDataSet->Get(dcm, feb, 1, text)) return false;
  mask = static_cast<int32_t>(std::strtoll(text.c_str(), nullptr, 10));
  return true;
}

int PixelEnableMasks::getEnabledPixelCountForFEB(const std::string& dcm, const int& feb) const
{
  int32_t mask = 0;
  return getPixelEnableMask(dcm, feb, mask) ? int(std::bitset<32>(uint32_t(mask)).count()) : 0;
}

PixelThresholds::PixelThresholds(const int64_t& cfg, std::vector<std::string> dcms)
  : _pixelThresholdDataSet(std::make_shared<ConfigDataTree>("daq_feb_config", std::vector<std::string>{"thresholds"}, true, cfg, dcms))
{
  // Valid when at least one FEB of the listed DCMs has thresholds.
  _hasValidData = _pixelThresholdDataSet->Valid();
  if (_hasValidData) {
    bool any = false;
    for (const std::string& dcm : dcms)
      for (int feb = 0; feb < 64 && !any; ++feb) {
        std::string text;
        any = _pixelThresholdDataSet->Get(dcm, feb, 0, text);
      }
    _hasValidData = any;
  }
}

bool PixelThresholds::getThresholdsForFEB(const std::string& dcm, const int& feb, std::vector<int16_t>& thresholds) const
{
  std::string text;
  if (!_pixelThresholdDataSet->Get(dcm, feb, 0, text)) return false;
  std::istringstream in(text);
  std::vector<int16_t> values;
  int v;
  while (in >> v) values.push_back(static_cast<int16_t>(v));
  if (values.size() != 32 || !in.eof()) return false;
  thresholds = std::move(values);
  return true;
}

}  // namespace daqconfig
}  // namespace dbutils
