#include "DatabaseUtils/APDSettings.h"

#include <cstdlib>

namespace dbutils {
namespace dcs {

namespace {
enum Field { kTempEnable = 0, kTemperature, kVoltage };
}

APDSettings::APDSettings(const int64_t& cfg, const std::vector<std::string>& dcms)
  : _dcmList(dcms),
    _temperatureDataSet(std::make_shared<daqconfig::ConfigDataTree>(
        "dcs_apd_settings", std::vector<std::string>{"temp_enable", "temperature", "voltage"}, true, cfg, dcms))
{
  // One settings table holds temperature, enable and voltage; the other data sets stay empty.
  _enableMaskDataSet = _hvAdjustDataSet = _temperatureDataSet;
  _hasValidData = _temperatureDataSet->Valid();
}

bool APDSettings::getTemperatureEnable(const std::string& dcm, const int& feb, bool& enabled) const
{
  std::string text;
  if (!_enableMaskDataSet->Get(dcm, feb, kTempEnable, text)) return false;
  enabled = (text == "t");
  return true;
}

bool APDSettings::getTemperature(const std::string& dcm, const int& feb, double& temperature) const
{
  std::string text;
  if (!_temperatureDataSet->Get(dcm, feb, kTemperature, text)) return false;
  temperature = std::strtod(text.c_str(), nullptr);
  return true;
}

bool APDSettings::getVoltage(const std::string& dcm, const int& feb, int& voltage) const
{
  std::string text;
  if (!_hvAdjustDataSet->Get(dcm, feb, kVoltage, text)) return false;
  voltage = std::atoi(text.c_str());
  return true;
}

}  // namespace dcs
}  // namespace dbutils
