/*
 * Evaluates a small fully connected network with three sigmoid hidden layers and a linear output;
 * Value stores the inputs in the object, where Evaluate reads them.
 */
#include "NumuEnergy/ScatterEnergy.h"

#include <cmath>

namespace numue {

namespace {
constexpr int kLayerSizes[5] = {4, 10, 5, 3, 1};
}

double ScatterEnergy::Value(int index, double in0, double in1, double in2, double in3)
{
  input0 = in0;
  input1 = in1;
  input2 = in2;
  input3 = in3;
  return index == 0 ? Evaluate() : 0;
}

double ScatterEnergy::Value(int index, double* input) { return Value(index, input[0], input[1], input[2], input[3]); }

double ScatterEnergy::Sigmoid(double s)
{
  // Below about -709.8 exp(-s) would overflow, so the limit 0 is returned directly.
  if (s < -709) return 0;
  return 1 / (1 + std::exp(-s));
}

double ScatterEnergy::Evaluate() const
{
  double prev[10] = {input0, input1, input2, input3};
  double next[10];
  // Parameters are read strictly in sequence, each node's bias before its weights: 50 + 55 + 18 +
  // 4 = 127 values.
  const double* p = kScatterEnergyParameters;
  for (int layer = 1; layer < 5; ++layer) {
    const int nIn = kLayerSizes[layer - 1], nOut = kLayerSizes[layer];
    for (int n = 0; n < nOut; ++n) {
      double sum = *p++;
      for (int k = 0; k < nIn; ++k) sum += *p++ * prev[k];
      next[n] = layer == 4 ? sum : Sigmoid(sum);
    }
    for (int n = 0; n < nOut; ++n) prev[n] = next[n];
  }
  return prev[0];
}

}  // namespace numue
