#include "TNeuron.h"

#include <cmath>

Double_t TNeuron::Activation(ENeuronType type, Double_t x) {
  if (std::isnan(x)) return x;
  switch (type) {
    case kLinear: return x;
    case kSigmoid:
      if (x < -35) return std::exp(x);
      if (x > 35) return 1;
      return 1 / (1 + std::exp(-x));
    case kTanh: return std::tanh(x);
    case kGauss: return std::exp(-x * x);
    case kOff:
    case kSoftmax:
    case kExternal: return x;
  }
  return x;
}
