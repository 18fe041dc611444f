#include "TolvBeam/BeamFolder.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tolvbeam_ns {

namespace {

constexpr const char* kMagic = "onyx-beam-spills";
constexpr int kVersion = 1;
constexpr const char* kWholeSpill = "*";

std::string timeText(double t)
{
  std::ostringstream out;
  out.precision(17);
  out << t;
  return out.str();
}

// A finite decimal number filling the whole token.
bool parseNumber(const std::string& token, double& value)
{
  if (token.empty()) return false;
  errno = 0;
  char* end = nullptr;
  value = std::strtod(token.c_str(), &end);
  return errno == 0 && end == token.c_str() + token.size() && std::isfinite(value);
}

std::vector<std::string> splitNames(const std::string& names)
{
  std::vector<std::string> out;
  std::stringstream in(names);
  std::string name;
  while (std::getline(in, name, ',')) {
    const auto first = name.find_first_not_of(" \t");
    const auto last = name.find_last_not_of(" \t");
    out.push_back(first == std::string::npos ? "" : name.substr(first, last - first + 1));
  }
  if (!names.empty() && names.back() == ',') out.push_back("");
  return out;
}

}  // namespace

BeamFolder::BeamFolder(std::string bundle, std::string path, double window)
    : fBundle(std::move(bundle)), fPath(std::move(path)), fWindow(window)
{
  if (!(window > 0) || !std::isfinite(window))
    throw WebAPIException("TolvBeam: time window " + timeText(window) + " s of bundle '" +
                          fBundle + "' is not a positive number of seconds");
  std::ifstream in(fPath);
  if (!in)
    throw WebAPIException("TolvBeam: cannot open spill file '" + fPath + "' of bundle '" +
                          fBundle + "'");

  auto fail = [&](int line, const std::string& why) {
    return WebAPIException("TolvBeam: spill file '" + fPath + "', line " + std::to_string(line) +
                           ": " + why);
  };

  std::map<double, Spill> spills;
  std::string text;
  int line = 0;
  bool sawHeader = false;
  while (std::getline(in, text)) {
    ++line;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    std::istringstream words(text);
    std::string first;
    if (!(words >> first) || first[0] == '#') continue;

    if (!sawHeader) {
      int version = 0;
      std::string rest;
      if (first != kMagic || !(words >> version) || (words >> rest))
        throw fail(line, std::string("the first line must be \"") + kMagic + " " +
                             std::to_string(kVersion) + "\"");
      if (version != kVersion)
        throw fail(line, "version " + std::to_string(version) + " is not supported (only " +
                             std::to_string(kVersion) + ")");
      sawHeader = true;
      continue;
    }

    double time = 0;
    if (!parseNumber(first, time) || time < 0)
      throw fail(line, "spill time '" + first + "' is not a non-negative number of seconds");
    std::string device;
    if (!(words >> device)) throw fail(line, "no device name after the spill time");
    if (device.find(',') != std::string::npos)
      throw fail(line, "device name '" + device + "' holds a comma");

    Reading reading;
    std::string token;
    if (!(words >> token)) throw fail(line, "device '" + device + "' has no value");
    if (token == "!error") {
      std::getline(words, reading.error);
      const auto start = reading.error.find_first_not_of(" \t");
      reading.error = start == std::string::npos ? "" : reading.error.substr(start);
      if (reading.error.empty()) reading.error = "failure injected for device " + device;
    }
    else {
      do {
        double value = 0;
        if (!parseNumber(token, value))
          throw fail(line, "value '" + token + "' of device '" + device + "' is not a number");
        reading.values.push_back(value);
      } while (words >> token);
    }
    if (device == kWholeSpill && reading.error.empty())
      throw fail(line, "device '*' only takes \"!error\"");

    Spill& spill = spills[time];
    spill.time = time;
    if (!spill.devices.emplace(device, std::move(reading)).second)
      throw fail(line, "device '" + device + "' appears twice in the spill at " + first);
  }
  if (in.bad()) throw WebAPIException("TolvBeam: error while reading spill file '" + fPath + "'");
  if (!sawHeader)
    throw WebAPIException("TolvBeam: spill file '" + fPath + "' is empty (no \"" +
                          std::string(kMagic) + "\" line)");
  fSpills.reserve(spills.size());
  for (auto& [time, spill] : spills) fSpills.push_back(std::move(spill));
}

const BeamFolder::Spill& BeamFolder::nearestSpill(double t)
{
  const auto byTime = [](const Spill& s, double x) { return s.time < x; };
  const auto begin = std::lower_bound(fSpills.begin(), fSpills.end(), t - fWindow, byTime);
  auto end = begin;
  while (end != fSpills.end() && end->time <= t + fWindow) ++end;

  fTimeList.clear();
  const Spill* nearest = nullptr;
  for (auto it = begin; it != end; ++it) {
    fTimeList.push_back(it->time);
    // Strictly nearer only, so of two equally near spills the earlier one wins.
    if (!nearest || std::fabs(it->time - t) < std::fabs(nearest->time - t)) nearest = &*it;
  }
  if (!nearest)
    throw WebAPIException("TolvBeam: no spill of bundle '" + fBundle + "' within " +
                          timeText(fWindow) + " s of " + timeText(t) + " in '" + fPath + "'");
  const auto whole = nearest->devices.find(kWholeSpill);
  if (whole != nearest->devices.end())
    throw WebAPIException("TolvBeam: spill at " + timeText(nearest->time) + ": " +
                          whole->second.error);
  return *nearest;
}

const BeamFolder::Reading& BeamFolder::reading(const Spill& spill, const std::string& name) const
{
  const auto it = spill.devices.find(name);
  if (it == spill.devices.end())
    throw WebAPIException("TolvBeam: device '" + name + "' has no reading in the spill at " +
                          timeText(spill.time) + " in '" + fPath + "'");
  if (!it->second.error.empty())
    throw WebAPIException("TolvBeam: device '" + name + "' at " + timeText(spill.time) + ": " +
                          it->second.error);
  return it->second;
}

std::vector<double> BeamFolder::GetNamedValues(double t, const std::string& names)
{
  const std::vector<std::string> list = splitNames(names);
  if (list.empty()) throw WebAPIException("TolvBeam: no device name given");
  for (const auto& name : list)
    if (name.empty()) throw WebAPIException("TolvBeam: empty device name in '" + names + "'");
  const Spill& spill = nearestSpill(t);
  std::vector<double> values;
  for (const auto& name : list) {
    const Reading& r = reading(spill, name);
    if (r.values.size() != 1)
      throw WebAPIException("TolvBeam: device '" + name + "' holds " +
                            std::to_string(r.values.size()) +
                            " values; read it with GetNamedVector");
    values.push_back(r.values.front());
  }
  return values;
}

std::vector<double> BeamFolder::GetNamedVector(double t, const std::string& name, double* tread)
{
  if (name.empty() || name.find(',') != std::string::npos)
    throw WebAPIException("TolvBeam: GetNamedVector takes one device name, not '" + name + "'");
  const Spill& spill = nearestSpill(t);
  const Reading& r = reading(spill, name);
  if (tread) *tread = spill.time;
  return r.values;
}

WebAPIException BeamFolder::countMismatch(const std::string& names, std::size_t nNames,
                                          std::size_t nOut) const
{
  return WebAPIException("TolvBeam: '" + names + "' names " + std::to_string(nNames) +
                         " devices but " + std::to_string(nOut) + " outputs were given");
}

}  // namespace tolvbeam_ns
