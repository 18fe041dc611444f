// Tags of the kinematic phase space a differential cross section refers to (numeric values as
// the generator's 2.8 series documents them; the ones after kPSQ2yfE are not listed here).
#pragma once

namespace genie {

typedef enum EKinePhaseSpace {
  kPSNull = 0,
  kPSfE,
  kPSxfE,
  kPSlogxfE,
  kPSQ2fE,
  kPSlogQ2fE,
  kPSq2fE,
  kPSWfE,
  kPSWQ2fE,
  kPSWlogQ2fE,
  kPSW2fE,
  kPSW2Q2fE,
  kPSW2logQ2fE,
  kPSxyfE,
  kPSlogxlogyfE,
  kPSxytfE,
  kPSQ2yfE
} KinePhaseSpace_t;

}  // namespace genie
