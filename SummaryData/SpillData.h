// The beam spill an event belongs to. The defaults -9999999 and -9999 mark fields not filled.
#pragma once

#include <cstdint>
#include <ostream>

namespace sumdata {

class SpillData {
public:
  /// Spill time, delta time, POT, horn current, position and width at the target and the
  /// beam-quality flag, one per line, ending with a flushed line end (GPS times not printed).
  void Print(std::ostream& stream) const;

  uint64_t spilltimesec = 0;
  uint64_t spilltimensec = 0;
  uint64_t gpsspilltimesec = 0;
  uint64_t gpsspilltimensec = 0;
  int64_t deltaspilltimensec = -9999999;
  double spillpot = 0;
  double hornI = 0;
  double posx = -9999.0;
  double posy = -9999.0;
  double widthx = -9999.0;
  double widthy = -9999.0;
  bool goodbeam = false;
};

}  // namespace sumdata
