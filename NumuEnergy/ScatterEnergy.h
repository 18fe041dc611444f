// A small fixed feed-forward network (4 : 10 : 5 : 3 : 1, logistic hidden neurons, linear
// output) estimating a muon energy (GeV) from four multiple-scattering variables of the slice's
// cosmic-rejection record: extent, spread, maximum and sum of the trajectory bend angles. Its
// parameters are constants of the code (ScatterEnergyTable.cxx); it reads no file.
#pragma once

namespace numue {

class ScatterEnergy {
public:
  ScatterEnergy() = default;
  ~ScatterEnergy() = default;

  /// Stores the inputs; the network's output for index 0, 0 for any other index.
  double Value(int index, double in0, double in1, double in2, double in3);
  /// The same with the inputs read from input[0..3].
  double Value(int index, double* input);

private:
  /// Logistic function; exactly 0 below -709 so that the exponential never overflows.
  static double Sigmoid(double s);
  double Evaluate() const;

  double input0 = 0;
  double input1 = 0;
  double input2 = 0;
  double input3 = 0;
};

/// The parameter table: per neuron its bias then one weight per neuron of the previous layer,
/// layers 1 to 4 in order, neurons in order (10 × 5 + 5 × 11 + 3 × 6 + 1 × 4 = 127 numbers).
extern const double kScatterEnergyParameters[127];

}  // namespace numue
