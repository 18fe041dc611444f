// Gates a straight line must pass: a window at one z, and a segment of two windows 0.94 cm apart
// at the face of a plane where the track enters or leaves it.
#pragma once

#include "DiscreteTracker/Direction.h"

#include <ostream>

namespace dt {

/// The line must cross z = `z` between `y0` and `y1`.
struct SubSeg {
  SubSeg(double z_, double y0_, double y1_) : z(z_), y0(y0_), y1(y1_) {}
  double z, y0, y1;
};

struct Segment {
  Segment() = default;
  Segment(double zL_, double yL0_, double yL1_, double zR_, double yR0_, double yR1_, bool left_, int plane_,
          int cellLo_, int cellHi_)
    : zL(zL_), yL0(yL0_), yL1(yL1_), zR(zR_), yR0(yR0_), yR1(yR1_), left(left_), plane(plane_), cellLo(cellLo_),
      cellHi(cellHi_)
  {
  }

  /// Same gate of the same chunk: the coordinates follow from these.
  bool operator==(const Segment& s) const
  {
    return left == s.left && plane == s.plane && cellLo == s.cellLo && cellHi == s.cellHi;
  }
  bool operator<(const Segment& s) const { return zL < s.zL; }

  SubSeg GetSubSeg(Direction dir) const { return dir == kDownstream ? SubSeg(zR, yR0, yR1) : SubSeg(zL, yL0, yL1); }

  double zL = 0, yL0 = 0, yL1 = 0;  ///< upstream window
  double zR = 0, yR0 = 0, yR1 = 0;  ///< downstream window
  bool left = false;                ///< entry segment (upstream face) of its chunk
  int plane = 0;
  int cellLo = 0, cellHi = 0;
  int id = -1;  ///< number of the gate within one search (GateMemo); −1 for none; not compared
};

inline std::ostream& operator<<(std::ostream& os, const Segment& s)
{
  return os << "Seg at " << s.plane << " from " << s.cellLo << " to " << s.cellHi << ". Left? " << (s.left ? 1 : 0)
            << std::endl;
}

}  // namespace dt
