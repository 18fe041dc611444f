#pragma once
// art::ServiceHandle<T>: access to the job's service T. Making a handle reads T's static slot
// (one load, one branch, no allocation); only the first use of an unbuilt service goes to the
// registry. An unconfigured service throws art::Exception(ServiceNotFound).

#include "art/Framework/Services/Registry/ServiceRegistry.h"

namespace art {
  template <class T>
  class ServiceHandle {
  public:
    ServiceHandle() : fInstance(detail::ServiceSlot<std::remove_const_t<T>>::instance)
    {
      if (__builtin_expect(fInstance == nullptr, 0))
        fInstance = ServiceRegistry::demand<std::remove_const_t<T>>();
    }
    T* operator->() const { return fInstance; }
    T& operator*() const { return *fInstance; }
    T* get() const { return fInstance; }

  private:
    T* fInstance;
  };
} // namespace art
