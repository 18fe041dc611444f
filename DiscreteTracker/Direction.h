// The two ends of an ordered run of planes, chunks or candidates.
#pragma once

namespace dt {

/// kUpstream is the end of lower plane numbers, kDownstream that of higher ones.
enum Direction { kUpstream = 0, kDownstream = 1 };

inline Direction OtherDir(Direction d) { return d == kUpstream ? kDownstream : kUpstream; }

}  // namespace dt
