#include "art/Framework/Core/detail/PluginRegistry.h"

#include "canvas/Utilities/Exception.h"

#include <dlfcn.h>
#include <glob.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace art::detail {
  namespace {
    struct Tables {
      std::map<std::string, ModuleFactory> modules;
      std::map<std::string, ServiceHelperMaker> services;
      std::map<std::string, SourceMaker> sources;
      std::map<std::string, void*> libraries; // path -> dlopen handle, loaded once per job
    };
    Tables&
    tables()
    {
      static Tables t;
      return t;
    }

    std::vector<std::string>
    splitPath(char const* s)
    {
      std::vector<std::string> r;
      if (!s)
        return r;
      std::stringstream ss(s);
      std::string d;
      while (std::getline(ss, d, ':'))
        if (!d.empty())
          r.push_back(d);
      return r;
    }

    std::string
    firstLine(std::string const& path)
    {
      std::ifstream in(path);
      std::string line;
      std::getline(in, line);
      while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
        line.pop_back();
      return line;
    }

    /// Loads the plug-in library of (type, kind) and returns the address of `symbol`.
    void*
    loadEntryPoint(std::string const& type, std::string const& kind, char const* symbol)
    {
      // The type name becomes part of a file name: only plain identifiers may reach the file
      // system (no "/", "..", blanks or glob characters from a configuration).
      bool const plain = !type.empty() && std::all_of(type.begin(), type.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
      });
      if (!plain)
        throw Exception(errors::Configuration)
          << "Invalid " << kind << " type \"" << type << "\": a type name holds only letters, digits and '_'\n";
      std::string const manifest = type + "_" + kind + ".plugin";
      std::vector<std::string> searched;
      std::string library;
      for (auto const& dir : pluginSearchPath()) {
        searched.push_back(dir);
        std::string const m = dir + "/" + manifest;
        if (access(m.c_str(), R_OK) == 0) {
          std::string const lib = firstLine(m);
          library = lib.empty() || lib[0] == '/' ? lib : dir + "/" + lib;
          break;
        }
      }
      if (library.empty()) {
        // Libraries named lib<pkg>_<Type>_<kind>.so on LD_LIBRARY_PATH also count.
        for (auto const& dir : splitPath(std::getenv("LD_LIBRARY_PATH"))) {
          searched.push_back(dir);
          glob_t g{};
          std::string const pattern = dir + "/lib*_" + type + "_" + kind + ".so";
          if (glob(pattern.c_str(), 0, nullptr, &g) == 0 && g.gl_pathc > 0)
            library = g.gl_pathv[0];
          globfree(&g);
          if (!library.empty())
            break;
        }
      }
      if (library.empty()) {
        Exception e(errors::Configuration);
        e << "Unknown " << kind << " type \"" << type << "\": no plug-in manifest " << manifest
          << " (nor a library lib*_" << type << "_" << kind << ".so) was found.\nPlaces searched:\n";
        if (searched.empty())
          e << "  (none: CET_PLUGIN_PATH and LD_LIBRARY_PATH are empty)\n";
        for (auto const& d : searched)
          e << "  " << d << '\n';
        throw e;
      }
      void*& handle = tables().libraries[library];
      if (!handle) {
        handle = dlopen(library.c_str(), RTLD_NOW | RTLD_GLOBAL);
        if (!handle) {
          char const* err = dlerror();
          tables().libraries.erase(library);
          throw Exception(errors::Configuration)
            << "Unable to load the plug-in library of " << kind << " type \"" << type << "\": " << library
            << "\n" << (err ? err : "") << '\n';
        }
      }
      dlerror();
      void* sym = dlsym(handle, symbol);
      if (!sym)
        throw Exception(errors::Configuration)
          << "The plug-in library " << library << " of " << kind << " type \"" << type
          << "\" has no entry point " << symbol << '\n';
      return sym;
    }
  } // namespace

  std::string
  pluginTypeName(std::string const& q)
  {
    std::string s = q;
    auto const lt = s.find('<');
    if (lt != std::string::npos) {
      auto const gt = s.rfind('>');
      s = s.substr(lt + 1, gt == std::string::npos ? std::string::npos : gt - lt - 1);
    }
    while (!s.empty() && s.back() == ' ')
      s.pop_back();
    auto const colon = s.rfind("::");
    return colon == std::string::npos ? s : s.substr(colon + 2);
  }

  ModuleRegistrar::ModuleRegistrar(char const* q, WorkerMaker m, ModuleType t)
  {
    tables().modules.emplace(pluginTypeName(q), ModuleFactory{m, t});
  }
  ServiceRegistrar::ServiceRegistrar(char const* q, ServiceHelperMaker m)
  {
    tables().services.emplace(pluginTypeName(q), m);
  }
  SourceRegistrar::SourceRegistrar(char const* q, SourceMaker m)
  {
    tables().sources.emplace(pluginTypeName(q), m);
  }

  bool
  hasStaticService(std::string const& name)
  {
    return tables().services.count(name) != 0;
  }

  std::vector<std::string>
  pluginSearchPath()
  {
    if (char const* p = std::getenv("CET_PLUGIN_PATH"))
      return splitPath(p);
    char buf[4096];
    ssize_t const n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
      return {};
    std::string exe(buf, static_cast<std::size_t>(n));
    auto const slash = exe.rfind('/');
    return {exe.substr(0, slash) + "/../lib"};
  }

  ModuleFactory
  findModule(std::string const& type)
  {
    if (auto it = tables().modules.find(type); it != tables().modules.end())
      return it->second;
    auto make = reinterpret_cast<WorkerMaker>(loadEntryPoint(type, "module", "make_worker"));
    auto kind = reinterpret_cast<ModuleType (*)()>(loadEntryPoint(type, "module", "moduleType"));
    return ModuleFactory{make, kind()};
  }

  ServiceHelperMaker
  findService(std::string const& name)
  {
    if (auto it = tables().services.find(name); it != tables().services.end())
      return it->second;
    return reinterpret_cast<ServiceHelperMaker>(loadEntryPoint(name, "service", "create_service_helper"));
  }

  SourceMaker
  findSource(std::string const& type)
  {
    if (auto it = tables().sources.find(type); it != tables().sources.end())
      return it->second;
    return reinterpret_cast<SourceMaker>(loadEntryPoint(type, "source", "make"));
  }
} // namespace art::detail
