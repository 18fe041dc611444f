// APD slow-control settings (temperature control, temperature, voltage) of a configuration.
#pragma once

#include "DatabaseUtils/ConfigDataTree.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dbutils {
namespace dcs {

class APDSettings {
public:
  /// Reads the settings of configuration `cfg` for the DCMs in `dcms` (ONYXDAQ_ENVIRONMENT set).
  APDSettings(const int64_t& cfg, const std::vector<std::string>& dcms);
  virtual ~APDSettings() = default;
  virtual bool hasValidData() const { return _hasValidData; }

  /// Each getter: false (output untouched) when the FEB has no such setting.
  bool getTemperatureEnable(const std::string& dcm, const int& feb, bool& enabled) const;
  bool getTemperature(const std::string& dcm, const int& feb, double& temperature) const;
  bool getVoltage(const std::string& dcm, const int& feb, int& voltage) const;

private:
  std::vector<std::string> _dcmList;
  bool _hasValidData = false;
  std::shared_ptr<daqconfig::ConfigDataTree> _temperatureDataSet;
  std::shared_ptr<daqconfig::ConfigDataTree> _enableMaskDataSet;
  std::shared_ptr<daqconfig::ConfigDataTree> _hvAdjustDataSet;
  std::shared_ptr<daqconfig::ConfigDataTree> _dryAirChannelDataSet;
  std::shared_ptr<daqconfig::ConfigDataTree> _alarmThresholdDataSet;
};

}  // namespace dcs
}  // namespace dbutils
