#pragma once
// Finding plug-ins by type name. Plug-ins register themselves statically when their code is
// loaded (linked into a test program, or built into the framework); otherwise the framework
// finds the manifest "<Type>_<kind>.plugin" along CET_PLUGIN_PATH (default: the lib/ directory
// beside the program's bin/), loads the library it names once, and calls its entry point
// (make_worker/moduleType, create_service_helper, make).

#include "art/Framework/Core/ModuleType.h"
#include "canvas/Persistency/Provenance/ModuleDescription.h"
#include "fhiclcpp/ParameterSet.h"

#include <memory>
#include <string>
#include <vector>

namespace art {
  class Worker;
  class InputSource;
  class InputSourceDescription;

  namespace detail {
    class ServiceHelperBase;

    using WorkerMaker = Worker* (*)(fhicl::ParameterSet const&, ModuleDescription const&);
    using ServiceHelperMaker = std::unique_ptr<ServiceHelperBase> (*)();
    using SourceMaker = std::unique_ptr<InputSource> (*)(fhicl::ParameterSet const&, InputSourceDescription&);

    struct ModuleRegistrar {
      ModuleRegistrar(char const* qualifiedClass, WorkerMaker, ModuleType);
    };
    struct ServiceRegistrar {
      ServiceRegistrar(char const* qualifiedClass, ServiceHelperMaker);
    };
    struct SourceRegistrar {
      SourceRegistrar(char const* qualifiedClass, SourceMaker);
    };

    /// The type name configurations use: "ns::C" -> "C", "art::Source<ns::C>" -> "C".
    std::string pluginTypeName(std::string const& qualifiedClass);

    struct ModuleFactory {
      WorkerMaker make;
      ModuleType type;
    };
    /// Throws art::Exception(Configuration) naming the type and the places searched.
    ModuleFactory findModule(std::string const& moduleType);
    ServiceHelperMaker findService(std::string const& serviceName);
    SourceMaker findSource(std::string const& sourceType);

    /// True when a service of this name is registered statically (built in or linked).
    bool hasStaticService(std::string const& name);

    /// The plug-in directories: CET_PLUGIN_PATH, else <program dir>/../lib.
    std::vector<std::string> pluginSearchPath();
  } // namespace detail
} // namespace art
