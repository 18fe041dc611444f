#pragma once
// DEFINE_ART_INPUT_SOURCE(klass): makes klass (an art::InputSource such as
// art::Source<ns::Detail>) a plug-in: the entry point make (weak) and a static registration by
// type name ("Detail").

#include "art/Framework/Core/InputSource.h"
#include "art/Framework/Core/detail/PluginRegistry.h"
#include "fhiclcpp/ParameterSet.h"

#define ART_DETAIL_SCAT2(a, b) a##b
#define ART_DETAIL_SCAT(a, b) ART_DETAIL_SCAT2(a, b)

// A test program that defines several plug-ins in one file compiles with
// ART_NO_PLUGIN_ENTRY_POINTS: then only the static registrations are emitted.
#ifdef ART_NO_PLUGIN_ENTRY_POINTS
#define ART_DETAIL_SOURCE_ENTRY_POINT(klass)
#else
#define ART_DETAIL_SOURCE_ENTRY_POINT(klass)                                                     \
  extern "C" __attribute__((weak)) std::unique_ptr<art::InputSource> make(                       \
    fhicl::ParameterSet const& ps, art::InputSourceDescription& desc)                            \
  {                                                                                              \
    return std::make_unique<klass>(ps, desc);                                                    \
  }
#endif

#define DEFINE_ART_INPUT_SOURCE(klass)                                                           \
  ART_DETAIL_SOURCE_ENTRY_POINT(klass)                                                           \
  namespace {                                                                                    \
    art::detail::SourceRegistrar const ART_DETAIL_SCAT(art_source_registrar_, __LINE__){         \
      #klass, [](fhicl::ParameterSet const& ps, art::InputSourceDescription& desc) {             \
        return std::unique_ptr<art::InputSource>(std::make_unique<klass>(ps, desc));             \
      }};                                                                                        \
  }
