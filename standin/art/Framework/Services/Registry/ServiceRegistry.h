#pragma once
// The job's services. Every configured service is built at start-up in configuration order; a
// service asked for by another service's constructor is built on demand (a cycle is a
// Configuration error). Each service type T has a static slot that ServiceHandle<T> reads, so
// making a handle is one load and one branch; the slot is cleared when the service is destroyed.
// Services are destroyed in reverse order of construction.

#include "art/Framework/Services/Registry/ActivityRegistry.h"
#include "art/Framework/Services/Registry/ServiceScope.h"
#include "fhiclcpp/ParameterSet.h"

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace art {
  namespace detail {
    /// Specialised by DECLARE_ART_SERVICE: the service's qualified class name.
    template <class T>
    struct ServiceTraits;

    template <class T>
    struct ServiceSlot {
      static inline T* instance = nullptr;
    };

    class ServiceWrapperBase {
    public:
      virtual ~ServiceWrapperBase();
    };

    template <class T>
    class ServiceWrapper final : public ServiceWrapperBase {
    public:
      explicit ServiceWrapper(std::unique_ptr<T> s) : fService(std::move(s)) { ServiceSlot<T>::instance = fService.get(); }
      ~ServiceWrapper() override
      {
        if (ServiceSlot<T>::instance == fService.get())
          ServiceSlot<T>::instance = nullptr;
      }
      T& get() { return *fService; }

    private:
      std::unique_ptr<T> fService;
    };

    /// Builds one kind of service; what a service plug-in's create_service_helper returns.
    class ServiceHelperBase {
    public:
      virtual ~ServiceHelperBase();
      virtual std::unique_ptr<ServiceWrapperBase> make(fhicl::ParameterSet const&, ActivityRegistry&) const = 0;
      /// The service's qualified class name.
      virtual std::string qualifiedName() const = 0;
    };

    template <class T>
    class ServiceHelper final : public ServiceHelperBase {
    public:
      std::unique_ptr<ServiceWrapperBase>
      make(fhicl::ParameterSet const& ps, ActivityRegistry& reg) const override
      {
        if constexpr (std::is_constructible_v<T, fhicl::ParameterSet const&, ActivityRegistry&>)
          return std::make_unique<ServiceWrapper<T>>(std::make_unique<T>(ps, reg));
        else
          return std::make_unique<ServiceWrapper<T>>(std::make_unique<T>(ps));
      }
      std::string qualifiedName() const override { return ServiceTraits<T>::qualifiedName(); }
    };

    /// "ns::Class" -> "Class": the service key and module type that configurations use.
    std::string unqualifiedName(std::string const& qualified);
  } // namespace detail

  class ServiceRegistry {
  public:
    /// An empty registry; it becomes the current one (replacing none: only one may exist).
    ServiceRegistry();
    /// Destroys the services in reverse order of construction.
    ~ServiceRegistry();
    ServiceRegistry(ServiceRegistry const&) = delete;
    ServiceRegistry& operator=(ServiceRegistry const&) = delete;

    /// The registry of the running job (or test), or nullptr.
    static ServiceRegistry* current();

    ActivityRegistry& activityRegistry() { return fActivities; }

    /// Records the configuration of a service (the key under `services`) to build later.
    /// `helper` null means: find the plug-in by name when building.
    void configure(std::string const& name, fhicl::ParameterSet const& ps,
                   std::unique_ptr<detail::ServiceHelperBase> helper = nullptr);
    /// Builds every configured service not yet built, in configuration order.
    void buildAll();
    /// Builds the configured service `name` now (if not yet built); throws ServiceNotFound when
    /// it is not configured and Configuration for a cycle.
    void build(std::string const& name);
    /// Adds an already constructed service (tests, fake companion services).
    template <class T>
    T&
    add(std::unique_ptr<T> service)
    {
      auto w = std::make_unique<detail::ServiceWrapper<T>>(std::move(service));
      T& r = w->get();
      adopt(detail::unqualifiedName(detail::ServiceTraits<T>::qualifiedName()), std::move(w));
      return r;
    }
    /// Destroys every service now (reverse order).
    void clear();

    /// ServiceHandle's slow path: the instance of T, built on demand when configured.
    template <class T>
    static T*
    demand()
    {
      std::string const name = detail::unqualifiedName(detail::ServiceTraits<T>::qualifiedName());
      buildOnDemand(name, detail::ServiceTraits<T>::qualifiedName());
      if (!detail::ServiceSlot<T>::instance)
        throwNotFound(detail::ServiceTraits<T>::qualifiedName());
      return detail::ServiceSlot<T>::instance;
    }

  private:
    static void buildOnDemand(std::string const& name, std::string const& qualified);
    [[noreturn]] static void throwNotFound(std::string const& qualified);
    void adopt(std::string const& name, std::unique_ptr<detail::ServiceWrapperBase>);

    struct Entry {
      std::string name;
      fhicl::ParameterSet pset;
      std::unique_ptr<detail::ServiceHelperBase> helper;
      bool building = false;
      bool built = false;
    };
    Entry* findEntry(std::string const& name);

    ActivityRegistry fActivities;
    std::vector<Entry> fEntries;
    std::vector<std::unique_ptr<detail::ServiceWrapperBase>> fBuilt; // construction order
    ServiceRegistry* fPrevious = nullptr;
  };
} // namespace art
