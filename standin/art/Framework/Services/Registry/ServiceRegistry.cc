#include "art/Framework/Services/Registry/ServiceRegistry.h"

#include "art/Framework/Core/detail/PluginRegistry.h"
#include "canvas/Utilities/Exception.h"

namespace art {
  namespace detail {
    ServiceWrapperBase::~ServiceWrapperBase() = default;
    ServiceHelperBase::~ServiceHelperBase() = default;

    std::string
    unqualifiedName(std::string const& q)
    {
      auto const colon = q.rfind("::");
      return colon == std::string::npos ? q : q.substr(colon + 2);
    }
  } // namespace detail

  namespace {
    ServiceRegistry* gCurrent = nullptr;
  }

  ServiceRegistry::ServiceRegistry() : fPrevious(gCurrent) { gCurrent = this; }

  ServiceRegistry::~ServiceRegistry()
  {
    clear();
    gCurrent = fPrevious;
  }

  ServiceRegistry*
  ServiceRegistry::current()
  {
    return gCurrent;
  }

  void
  ServiceRegistry::configure(std::string const& name, fhicl::ParameterSet const& ps,
                             std::unique_ptr<detail::ServiceHelperBase> helper)
  {
    if (Entry* e = findEntry(name)) {
      if (!e->built) {
        e->pset = ps;
        if (helper)
          e->helper = std::move(helper);
      }
      return;
    }
    fEntries.push_back(Entry{name, ps, std::move(helper)});
  }

  ServiceRegistry::Entry*
  ServiceRegistry::findEntry(std::string const& name)
  {
    for (auto& e : fEntries)
      if (e.name == name)
        return &e;
    return nullptr;
  }

  void
  ServiceRegistry::buildAll()
  {
    for (std::size_t i = 0; i < fEntries.size(); ++i)
      build(fEntries[i].name);
  }

  void
  ServiceRegistry::build(std::string const& name)
  {
    Entry* e = findEntry(name);
    if (!e)
      throw Exception(errors::ServiceNotFound) << "Service " << name << " is not configured.\n";
    if (e->built)
      return;
    if (e->building)
      throw Exception(errors::Configuration)
        << "Service " << name << " is needed, directly or indirectly, by its own constructor (a cycle).\n";
    e->building = true;
    struct Reset {
      ServiceRegistry& r;
      std::string name;
      ~Reset()
      {
        if (Entry* x = r.findEntry(name))
          x->building = false;
      }
    } reset{*this, name};
    if (!e->helper)
      e->helper = detail::findService(name)();
    // The entry table may grow while the service is built (on-demand dependencies).
    fhicl::ParameterSet const ps = e->pset;
    detail::ServiceHelperBase const* helper = e->helper.get();
    auto wrapper = helper->make(ps, fActivities);
    fBuilt.push_back(std::move(wrapper));
    findEntry(name)->built = true;
  }

  void
  ServiceRegistry::buildOnDemand(std::string const& name, std::string const&)
  {
    if (!gCurrent)
      return;
    Entry* e = gCurrent->findEntry(name);
    if (e && !e->built)
      gCurrent->build(name);
  }

  void
  ServiceRegistry::throwNotFound(std::string const& qualified)
  {
    throw Exception(errors::ServiceNotFound)
      << "Unable to create ServiceHandle.\n"
      << "Perhaps the FHiCL configuration does not specify the necessary service?\n"
      << "The class of the service is noted below...\n"
      << qualified << '\n';
  }

  void
  ServiceRegistry::adopt(std::string const& name, std::unique_ptr<detail::ServiceWrapperBase> w)
  {
    fBuilt.push_back(std::move(w));
    if (Entry* e = findEntry(name))
      e->built = true;
    else
      fEntries.push_back(Entry{name, {}, nullptr, false, true});
  }

  void
  ServiceRegistry::clear()
  {
    while (!fBuilt.empty())
      fBuilt.pop_back();
    fEntries.clear();
    fActivities = ActivityRegistry{};
  }
} // namespace art
