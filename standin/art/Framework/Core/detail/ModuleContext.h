#pragma once
// The current-module context: which module the framework is running (from its constructor
// through every hook). The random-number service, the file service and logging use it, also
// when a service or helper class acts on behalf of the module.

#include "canvas/Persistency/Provenance/ModuleDescription.h"

namespace art::detail {
  /// The module being run, or nullptr outside any module.
  ModuleDescription const* currentModule();

  /// Sets the current module for its lifetime, restoring the previous one after.
  class ScopedModuleContext {
  public:
    explicit ScopedModuleContext(ModuleDescription const* md);
    ~ScopedModuleContext();
    ScopedModuleContext(ScopedModuleContext const&) = delete;
    ScopedModuleContext& operator=(ScopedModuleContext const&) = delete;

  private:
    ModuleDescription const* fPrevious;
  };
} // namespace art::detail
