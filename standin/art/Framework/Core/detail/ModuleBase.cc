#include "art/Framework/Core/detail/ModuleBase.h"

#include "art/Framework/Core/detail/ModuleContext.h"
#include "art/Framework/Services/Optional/RandomNumberGenerator.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Utilities/Exception.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace art::detail {
  namespace {
    ModuleDescription const* gCurrent = nullptr;
  }

  ModuleDescription const*
  currentModule()
  {
    return gCurrent;
  }

  ScopedModuleContext::ScopedModuleContext(ModuleDescription const* md) : fPrevious(gCurrent)
  {
    gCurrent = md;
    mf::SetModuleName(md ? md->moduleLabel() : std::string{});
  }

  ScopedModuleContext::~ScopedModuleContext()
  {
    gCurrent = fPrevious;
    mf::SetModuleName(fPrevious ? fPrevious->moduleLabel() : std::string{});
  }

  ModuleBase::ModuleBase()
  {
    if (gCurrent)
      fDescription = *gCurrent;
  }

  ModuleBase::~ModuleBase() = default;

  void
  ModuleBase::requireConstructing(char const* what) const
  {
    if (!fConstructing)
      throw Exception(errors::LogicError)
        << what << " may only be called in the constructor of module " << fDescription.moduleLabel()
        << " (" << fDescription.moduleName() << ")\n";
  }

  void
  ModuleBase::throwUndeclared(std::string const& className, std::string const& instance) const
  {
    throw Exception(errors::ProductRegistrationFailure)
      << "getProductID: module " << fDescription.moduleLabel() << " (" << fDescription.moduleName()
      << ") declared no product of type " << className << " with instance name \"" << instance
      << "\"\n";
  }

  CLHEP::HepRandomEngine&
  ModuleBase::makeEngine(long seed, std::string const& kind, std::string const& label)
  {
    requireConstructing("createEngine");
    return ServiceHandle<RandomNumberGenerator>()->createEngine(fDescription.moduleLabel(), seed, kind,
                                                                 label);
  }
} // namespace art::detail
