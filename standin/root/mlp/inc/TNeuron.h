// TNeuron: the neuron types of TMultiLayerPerceptron and the activation functions it applies.
#pragma once

#include "RtypesCore.h"

class TNeuron {
 public:
  enum ENeuronType { kOff, kLinear, kSigmoid, kTanh, kGauss, kSoftmax, kExternal };

  /// The activation of a neuron of `type` for the weighted input sum `x` (kSoftmax, kOff and
  /// kExternal return x: softmax needs the whole layer). A NaN stays NaN and is never
  /// compared, so evaluation is safe under the invalid-operation trap.
  static Double_t Activation(ENeuronType type, Double_t x);
};
