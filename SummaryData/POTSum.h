// Beam exposure of a subrun: protons on target and spills, all and passing the beam-quality cuts.
#pragma once

#include <ostream>

namespace sumdata {

class POTSum {
public:
  /// "This sub run has <spills> total spills with an exposure of <pot> POT\n" and the same for the
  /// good spills; no final line end.
  void Print(std::ostream& stream) const;

  double totpot = 0;
  double totgoodpot = 0;
  int totspills = 0;
  int goodspills = 0;
};

}  // namespace sumdata
