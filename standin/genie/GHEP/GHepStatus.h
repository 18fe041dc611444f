// Status codes of the particles of a generator event record (numeric values as the generator's
// 2.8 series documents them).
#pragma once

namespace genie {

typedef enum EGHepStatus {
  kIStUndefined = -1,
  kIStInitialState = 0,
  kIStStableFinalState = 1,
  kIStIntermediateState = 2,
  kIStDecayedState = 3,
  kIStCorrelatedNucleon = 10,
  kIStNucleonTarget = 11,
  kIStDISPreFragmHadronicState = 12,
  kIStPreDecayResonantState = 13,
  kIStHadronInTheNucleus = 14,
  kIStFinalStateNuclearRemnant = 15,
  kIStNucleonClusterTarget = 16
} GHepStatus_t;

}  // namespace genie
