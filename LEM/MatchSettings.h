// The process-wide weighting and kernel of the matching modules: read from a module's keys, set,
// compared with the library's sidecar (library-info.txt, written by the packer) and checked when
// a module builds its first trial, since a module configured later in the process (another
// matcher, the library maker, the replay source) may have replaced them.
#pragma once

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "LEM/func/DistanceMap.h"
#include "LEM/func/EventSummary.h"

#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace lem {

/// Label of the module that last wrote the process-wide settings ("" before any).
inline std::string& SettingsLastSetBy() {
  static std::string label;
  return label;
}

struct MatchSettings {
  double chargePower = 0.5, decayRate = 0, planeScale = 3.5, cellScale = 10.5, decayPower = -0.25;
  bool expMode = false;

  /// The keys "HitChargePower", "HitDecayRate", "DistPlaneScale", "DistCellScale",
  /// "DistDecayPower", "DistExpMode" (all required).
  static MatchSettings FromConfig(const fhicl::ParameterSet& pset) {
    MatchSettings s;
    s.planeScale = pset.get<double>("DistPlaneScale");
    s.cellScale = pset.get<double>("DistCellScale");
    s.decayPower = pset.get<double>("DistDecayPower");
    s.expMode = pset.get<bool>("DistExpMode");
    s.decayRate = pset.get<double>("HitDecayRate");
    s.chargePower = pset.get<double>("HitChargePower");
    return s;
  }

  /// Makes these the process-wide settings, noting `label` as their author.
  void Apply(const std::string& label) const {
    DistanceMap::SetPlaneScale(planeScale);
    DistanceMap::SetCellScale(cellScale);
    DistanceMap::SetDecayPower(decayPower);
    DistanceMap::SetExpMode(expMode);
    EventSummary::fgDecayRate = decayRate;
    EventSummary::fgChargePower = chargePower;
    SettingsLastSetBy() = label;
  }

  bool InForce() const {
    return EventSummary::fgChargePower == chargePower && EventSummary::fgDecayRate == decayRate &&
           DistanceMap::fgPlaneScale == planeScale && DistanceMap::fgCellScale == cellScale &&
           DistanceMap::fgDecayPower == decayPower && DistanceMap::fgExpMode == expMode;
  }

  /// Warns (category `category`) about each setting that differs from the library's sidecar in
  /// libPath, naming both values, and about the downsample factor when one is given (>= 0); a
  /// library without sidecar is not checked.
  void WarnAgainstLibrary(const std::string& libPath, const std::string& label, const char* category,
                          int downsample = -1) const {
    std::map<std::string, std::string> side;
    std::ifstream in(libPath + "/library-info.txt");
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream ls(line);
      std::string k, v;
      if (ls >> k >> v) side.emplace(k, v);
    }
    const std::pair<const char*, double> configured[] = {
        {"charge-power", chargePower}, {"decay-rate", decayRate},   {"plane-scale", planeScale},
        {"cell-scale", cellScale},     {"decay-power", decayPower}, {"exp-mode", expMode ? 1. : 0.},
        {"downsample", double(downsample)}};
    for (const auto& [key, value] : configured) {
      const auto it = side.find(key);
      if (it == side.end() || (value < 0 && std::string(key) == "downsample")) continue;
      char* end = nullptr;
      const double packed = std::strtod(it->second.c_str(), &end);
      if (end != it->second.c_str() && std::abs(packed - value) > 1e-9 * std::max(1., std::abs(value)))
        mf::LogWarning(category) << label << ": configured " << key << " " << value << " differs from the library's "
                                 << it->second << " (" << libPath << "/library-info.txt)";
    }
  }

  /// Warns, naming this module and the one that last set them, when these settings are no longer
  /// in force (callers check once, at their first trial).
  void WarnIfReplaced(const std::string& label, const char* category) const {
    if (InForce()) return;
    mf::LogWarning(category) << label << ": its weighting or kernel settings are no longer in force ("
                             << (SettingsLastSetBy().empty() ? std::string("another module") : SettingsLastSetBy())
                             << " configured later in this process set them): charge power "
                             << EventSummary::fgChargePower << " (configured " << chargePower << "), decay rate "
                             << EventSummary::fgDecayRate << " (configured " << decayRate << "), plane scale "
                             << DistanceMap::fgPlaneScale << " (configured " << planeScale << "), cell scale "
                             << DistanceMap::fgCellScale << " (configured " << cellScale << "), decay power "
                             << DistanceMap::fgDecayPower << " (configured " << decayPower << "), exp mode "
                             << DistanceMap::fgExpMode << " (configured " << expMode << ")";
  }
};

}  // namespace lem
