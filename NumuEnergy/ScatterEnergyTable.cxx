// Parameters of the scattering energy network. The rows of layer 1 neurons 0, 1 and 9, layer 2
// neuron 0, layer 3 neuron 0 and the output are fixed; the other rows are free parameters of a
// least-squares fit to contained true muons (docs/muon-neutrino.md). Until that fit has been run
// on the validation-sized sample the free parameters are 0.
#include "NumuEnergy/ScatterEnergy.h"

namespace numue {

const double kScatterEnergyParameters[127] = {
  // layer 1 (bias, 4 weights)
  -0.243759, 0.124177, -0.044634, -0.264487, 2.83015,
  0.695511, 0.0654539, -0.258563, 0.0916401, 4.46496,
  0, 0, 0, 0, 0,
  0, 0, 0, 0, 0,
  0, 0, 0, 0, 0,
  0, 0, 0, 0, 0,
  0, 0, 0, 0, 0,
  0, 0, 0, 0, 0,
  0, 0, 0, 0, 0,
  1.72755, -0.519383, -0.413791, -1.75648, 0.0455314,
  // layer 2 (bias, 10 weights)
  -0.425939, 0.00267344, -0.141334, 0.887474, 0.229934, -0.50555, -0.587792, 0.422558, 0.123072, 0.02948, -1.01348,
  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
  // layer 3 (bias, 5 weights)
  1.86526, -0.740042, -0.201459, -1.83814, -0.775049, -2.13834,
  0, 0, 0, 0, 0, 0,
  0, 0, 0, 0, 0, 0,
  // output (bias, 3 weights)
  -0.595635, 3.11935, 1.5416, 1.06868,
};

}  // namespace numue
