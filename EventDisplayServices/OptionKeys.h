// Reading the drawing-option services' keys: every key is optional with a documented default
// (docs/event-display.md); a value of the wrong type or shape is a configuration error that
// names the key and the service.
#pragma once

#include <string>
#include <vector>

#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace evd::optionkeys {

template <class T>
T Get(const fhicl::ParameterSet& pset, const char* service, const std::string& key, const T& fallback)
{
  try {
    return pset.get<T>(key, fallback);
  }
  catch (const std::exception& e) {
    throw cet::exception("Configuration") << service << ": key \"" << key << "\" has a bad value: " << e.what() << "\n";
  }
}

/// A list that must hold exactly `n` entries.
inline std::vector<float> GetRange(const fhicl::ParameterSet& pset, const char* service, const std::string& key,
                                   const std::vector<float>& fallback, size_t n = 2)
{
  auto v = Get(pset, service, key, fallback);
  if (v.size() != n)
    throw cet::exception("Configuration") << service << ": key \"" << key << "\" must hold " << n << " entries, not "
                                          << v.size() << "\n";
  return v;
}

/// Two lists that go together index by index.
inline void CheckParallel(const char* service, const std::string& modulesKey, size_t nModules,
                          const std::string& instancesKey, size_t nInstances)
{
  if (nModules != nInstances)
    throw cet::exception("Configuration") << service << ": keys \"" << modulesKey << "\" (" << nModules << " entries) and \""
                                          << instancesKey << "\" (" << nInstances << ") must have the same length\n";
}

}  // namespace evd::optionkeys
