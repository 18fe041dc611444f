// The neutral-pion mass network: a fixed 4-8-1 perceptron (tanh hidden layer, linear output)
// whose inputs are the two photon energies E1, E2 (GeV), the slice energy (GeV) and the opening
// angle (rad), and whose output 0 is the pair's mass estimate (GeV). The weights are constants
// of NNfunction.cxx, made by the program nn_mass_fit (CalibrationUtil/tools), which prints them;
// docs/calibration.md says how they were fitted.
#pragma once

class NNfunction {
public:
  NNfunction() = default;
  /// Output `index` (only 0 exists; any other gives 0) for the four inputs.
  double Value(int index, double e1, double e2, double recoE, double dtheta) const;
  /// The same with the four inputs from input[0..3].
  double Value(int index, double* input) const;
};
