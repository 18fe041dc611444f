#include "FluxDrivers/GFlavorMixerFactory.h"

#include "FluxDrivers/GFlavorMixers.h"
#include "Messenger/Messenger.h"

namespace genie {
namespace flux {

GFlavorMixerFactory& GFlavorMixerFactory::Instance() {
  static auto* instance = new GFlavorMixerFactory();
  return *instance;
}

GFlavorMixerFactory::GFlavorMixerFactory() {
  // Registered here rather than by static objects, so they exist whatever the load order.
  RegisterCreator("identity", [] () -> GFlavorMixerI* { return new GFlavorIdentityMixer(); }, nullptr);
  RegisterCreator("swap", [] () -> GFlavorMixerI* { return new GFlavorSwapMixer(); }, nullptr);
}

bool GFlavorMixerFactory::RegisterCreator(std::string name, GFlavorMixerICtorFuncPtr_t creator, bool* status) {
  const bool ok = creator != nullptr && !IsKnownFlavorMixer(name);
  if (ok) {
    fNames.push_back(name);
    fCreators.emplace_back(std::move(name), creator);
  } else {
    LOG("Flux", pERROR) << "GFlavorMixerFactory: refused to register flavour mixer \"" << name << "\""
                        << (creator ? " a second time" : " without a creator");
  }
  if (status) *status = ok;
  return ok;
}

bool GFlavorMixerFactory::IsKnownFlavorMixer(std::string name) const {
  for (const auto& entry : fCreators)
    if (entry.first == name) return true;
  return false;
}

GFlavorMixerI* GFlavorMixerFactory::GetFlavorMixer(std::string name) {
  for (const auto& entry : fCreators)
    if (entry.first == name) return entry.second();
  return nullptr;
}

void GFlavorIdentityMixer::PrintConfig(bool) { LOG("Flux", pNOTICE) << "identity flavour mixer"; }
void GFlavorSwapMixer::PrintConfig(bool) {
  LOG("Flux", pNOTICE) << "swap flavour mixer: nu_mu -> nu_e, anti-nu_mu -> anti-nu_e";
}

}  // namespace flux
}  // namespace genie
