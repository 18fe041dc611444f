#pragma once
// art::ModuleDescription: the identity of one configured module (or source) in this process.

#include <string>

namespace art {
  class ModuleDescription {
  public:
    ModuleDescription() = default;
    ModuleDescription(std::string moduleLabel, std::string moduleName, std::string processName)
      : fModuleLabel(std::move(moduleLabel))
      , fModuleName(std::move(moduleName))
      , fProcessName(std::move(processName))
    {}
    /// The label the configuration gives the module ("calhit").
    std::string const& moduleLabel() const { return fModuleLabel; }
    /// The module type ("CalHit").
    std::string const& moduleName() const { return fModuleName; }
    std::string const& processName() const { return fProcessName; }

  private:
    std::string fModuleLabel;
    std::string fModuleName;
    std::string fProcessName;
  };
} // namespace art
