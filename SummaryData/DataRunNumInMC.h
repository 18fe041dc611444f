// The data run whose conditions a simulated subrun imitates.
#pragma once

#include <ostream>

namespace sumdata {

class DataRunNumInMC {
public:
  /// "This sub run has <run> run from data"; no final line end.
  void Print(std::ostream& stream) const;

  int run = 0;
};

}  // namespace sumdata
