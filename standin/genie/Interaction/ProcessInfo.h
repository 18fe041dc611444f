// The scattering and interaction type of one interaction.
#pragma once

#include "Interaction/ScatteringType.h"

namespace genie {

class ProcessInfo {
public:
  ProcessInfo() = default;
  ProcessInfo(ScatteringType_t sc, InteractionType_t in) : fScatteringType(sc), fInteractionType(in) {}

  ScatteringType_t ScatteringTypeId() const { return fScatteringType; }
  InteractionType_t InteractionTypeId() const { return fInteractionType; }
  bool IsQuasiElastic() const { return fScatteringType == kScQuasiElastic; }
  bool IsResonant() const { return fScatteringType == kScResonant; }
  bool IsDeepInelastic() const { return fScatteringType == kScDeepInelastic; }
  bool IsCoherent() const { return fScatteringType == kScCoherent; }
  bool IsWeakCC() const { return fInteractionType == kIntWeakCC; }
  bool IsWeakNC() const { return fInteractionType == kIntWeakNC; }
  void Set(ScatteringType_t sc, InteractionType_t in) {
    fScatteringType = sc;
    fInteractionType = in;
  }

private:
  ScatteringType_t fScatteringType = kScNull;
  InteractionType_t fInteractionType = kIntNull;
};

}  // namespace genie
