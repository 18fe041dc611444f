#include "nutools/G4Base/G4PhysicsProcessFactorySingleton.h"
#include "nutools/G4Base/UserActionFactory.h"

#include "messagefacility/MessageLogger/MessageLogger.h"

namespace g4b {

namespace {
// Shared rules of both registries: a name is registered once; a second registration is refused
// and logged, never a silent replacement.
template <class Creator>
bool Register(const char* registry, std::vector<std::string>& names,
              std::vector<std::pair<std::string, Creator>>& creators, std::string name, Creator creator, bool* status) {
  bool ok = creator != nullptr;
  for (const auto& c : creators)
    if (c.first == name) ok = false;
  if (ok) {
    names.push_back(name);
    creators.emplace_back(std::move(name), creator);
  } else {
    mf::LogWarning(registry) << "refused to register \"" << name << "\""
                             << (creator ? ": the name is registered already" : " without a creator");
  }
  if (status) *status = ok;
  return ok;
}
}  // namespace

UserActionFactory& UserActionFactory::Instance() {
  static auto* instance = new UserActionFactory();
  return *instance;
}

bool UserActionFactory::RegisterCreator(std::string name, UserActionCtorFuncPtr_t creator, bool* status) {
  return Register("UserActionFactory", fNames, fCreators, std::move(name), creator, status);
}

UserAction* UserActionFactory::GetUserAction(std::string const& name) {
  for (const auto& [n, creator] : fCreators)
    if (n == name) {
      UserAction* a = creator();
      if (a) a->SetName(name);
      return a;
    }
  return nullptr;
}

G4PhysicsProcessFactorySingleton& G4PhysicsProcessFactorySingleton::Instance() {
  static auto* instance = new G4PhysicsProcessFactorySingleton();
  return *instance;
}

bool G4PhysicsProcessFactorySingleton::RegisterCreator(std::string name, PhysProcCtorFuncPtr_t creator, bool* status) {
  return Register("G4PhysicsProcessFactorySingleton", fNames, fCreators, std::move(name), creator, status);
}

G4VPhysicsConstructor* G4PhysicsProcessFactorySingleton::GetPhysicsProcess(std::string const& name) {
  for (const auto& [n, creator] : fCreators)
    if (n == name) return creator();
  return nullptr;
}

}  // namespace g4b
