// Cosmic live time of a subrun (s).
#pragma once

#include <ostream>

namespace sumdata {

class CosmicExposure {
public:
  /// "This sub run has <livetime> seconds of cosmic data"; no final line end.
  void Print(std::ostream& stream) const;

  double totlivetime = 0;
};

}  // namespace sumdata
