// Registry of user actions by name: libraries register a creator when they load
// (USERACTIONREG3); GetUserAction makes a new action the caller owns.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "nutools/G4Base/UserAction.h"

namespace g4b {

using UserActionCtorFuncPtr_t = UserAction* (*)();

class UserActionFactory {
public:
  static UserActionFactory& Instance();
  /// Registers `creator` under `name`; a name already registered is refused (logged, false).
  bool RegisterCreator(std::string name, UserActionCtorFuncPtr_t creator, bool* status);
  /// A new action named `name` (owned by the caller; its name set), nullptr when unknown.
  UserAction* GetUserAction(std::string const& name);
  /// Registered names in registration order.
  const std::vector<std::string>& AvailableUserActions() const { return fNames; }

private:
  UserActionFactory() = default;
  std::vector<std::string> fNames;
  std::vector<std::pair<std::string, UserActionCtorFuncPtr_t>> fCreators;
};

}  // namespace g4b

/// Registers user action nspace::clss under "nspace::clss" when its library loads.
#define USERACTIONREG3(nspace, clss, fqname)                                                  \
  namespace {                                                                                   \
  g4b::UserAction* fqname##_user_action_ctor() { return new nspace::clss(); }                   \
  bool fqname##_user_action_registered = false;                                                 \
  const bool fqname##_user_action_reg = g4b::UserActionFactory::Instance().RegisterCreator(     \
      #nspace "::" #clss, &fqname##_user_action_ctor, &fqname##_user_action_registered);         \
  }
