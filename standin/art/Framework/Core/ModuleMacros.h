#pragma once
// DEFINE_ART_MODULE(ns::C): in C_module.cc, makes C a plug-in. It emits the entry points
// make_worker and moduleType (weak symbols, so that a test program may link several modules)
// and a static registration by type name ("C") for programs that link the module directly.

#include "art/Framework/Core/Worker.h"
#include "art/Framework/Core/detail/PluginRegistry.h"

#define ART_DETAIL_MCAT2(a, b) a##b
#define ART_DETAIL_MCAT(a, b) ART_DETAIL_MCAT2(a, b)

// A test program that defines several plug-ins in one file compiles with
// ART_NO_PLUGIN_ENTRY_POINTS: then only the static registrations are emitted.
#ifdef ART_NO_PLUGIN_ENTRY_POINTS
#define ART_DETAIL_MODULE_ENTRY_POINTS(klass)
#else
#define ART_DETAIL_MODULE_ENTRY_POINTS(klass)                                                    \
  extern "C" __attribute__((weak)) art::Worker* make_worker(fhicl::ParameterSet const& ps,       \
                                                            art::ModuleDescription const& md)    \
  {                                                                                              \
    return art::detail::makeWorker<klass>(ps, md);                                               \
  }                                                                                              \
  extern "C" __attribute__((weak)) art::ModuleType moduleType()                                  \
  {                                                                                              \
    return art::detail::moduleTypeOf<klass>();                                                   \
  }
#endif

#define DEFINE_ART_MODULE(klass)                                                                 \
  ART_DETAIL_MODULE_ENTRY_POINTS(klass)                                                          \
  namespace {                                                                                    \
    art::detail::ModuleRegistrar const ART_DETAIL_MCAT(art_module_registrar_, __LINE__){         \
      #klass, &art::detail::makeWorker<klass>, art::detail::moduleTypeOf<klass>()};              \
  }
