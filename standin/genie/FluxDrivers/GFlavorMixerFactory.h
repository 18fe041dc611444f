// The process-wide registry of flavour mixers by name. Mixer libraries register a creator when
// they load (GFLAVORMIXERREG4); GetFlavorMixer makes a new mixer the caller owns.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "FluxDrivers/GFlavorMixerI.h"

namespace genie {
namespace flux {

using GFlavorMixerICtorFuncPtr_t = GFlavorMixerI* (*)();

class GFlavorMixerFactory {
public:
  static GFlavorMixerFactory& Instance();

  /// Registers `creator` under `name`; a name already registered is refused (logged, false).
  /// `*status` (when given) receives the result.
  bool RegisterCreator(std::string name, GFlavorMixerICtorFuncPtr_t creator, bool* status);
  /// A new mixer of that name (owned by the caller), or nullptr for an unknown name.
  GFlavorMixerI* GetFlavorMixer(std::string name);
  bool IsKnownFlavorMixer(std::string name) const;
  /// Registered names in registration order.
  const std::vector<std::string>& AvailableFlavorMixers() const { return fNames; }

private:
  GFlavorMixerFactory();
  std::vector<std::string> fNames;
  std::vector<std::pair<std::string, GFlavorMixerICtorFuncPtr_t>> fCreators;
};

}  // namespace flux
}  // namespace genie

/// Registers mixer class `clss` under `name` when its library loads (`fqname` a unique tag).
#define GFLAVORMIXERREG4(nspace, clss, name, fqname)                                           \
  namespace {                                                                                    \
  genie::flux::GFlavorMixerI* fqname##_ctor() { return new nspace::clss(); }                     \
  bool fqname##_registered = false;                                                              \
  const bool fqname##_reg = genie::flux::GFlavorMixerFactory::Instance().RegisterCreator(        \
      name, &fqname##_ctor, &fqname##_registered);                                               \
  }
