#pragma once
// Declaring and defining services.
//   DECLARE_ART_SERVICE(ns::Svc, LEGACY)   in the header, at global scope
//   DEFINE_ART_SERVICE(ns::Svc)            in Svc_service.cc
// DEFINE_ART_SERVICE emits the plug-in entry point create_service_helper (a weak symbol, so that
// test programs may link several services) and a static registration by name.

#include "art/Framework/Core/detail/PluginRegistry.h"
#include "art/Framework/Services/Registry/ServiceRegistry.h"

#define DECLARE_ART_SERVICE(svc, scope)                                                          \
  namespace art::detail {                                                                        \
    template <>                                                                                  \
    struct ServiceTraits<svc> {                                                                  \
      static constexpr ::art::ServiceScope scope_val = ::art::ServiceScope::scope;               \
      static char const* qualifiedName() { return #svc; }                                        \
    };                                                                                           \
  }

#define DECLARE_ART_SERVICE_INTERFACE(svc, scope) DECLARE_ART_SERVICE(svc, scope)

#define ART_DETAIL_CAT2(a, b) a##b
#define ART_DETAIL_CAT(a, b) ART_DETAIL_CAT2(a, b)

// A test program that defines several plug-ins in one file compiles with
// ART_NO_PLUGIN_ENTRY_POINTS: then only the static registrations are emitted.
#ifdef ART_NO_PLUGIN_ENTRY_POINTS
#define ART_DETAIL_SERVICE_ENTRY_POINT(svc)
#else
#define ART_DETAIL_SERVICE_ENTRY_POINT(svc)                                                      \
  extern "C" __attribute__((weak)) std::unique_ptr<art::detail::ServiceHelperBase>               \
  create_service_helper()                                                                        \
  {                                                                                              \
    return std::make_unique<art::detail::ServiceHelper<svc>>();                                  \
  }
#endif

#define DEFINE_ART_SERVICE(svc)                                                                  \
  ART_DETAIL_SERVICE_ENTRY_POINT(svc)                                                            \
  namespace {                                                                                    \
    art::detail::ServiceRegistrar const ART_DETAIL_CAT(art_service_registrar_, __LINE__){         \
      #svc, [] { return std::unique_ptr<art::detail::ServiceHelperBase>(                         \
                   std::make_unique<art::detail::ServiceHelper<svc>>()); }};                      \
  }
