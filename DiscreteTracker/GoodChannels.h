// The high-activity test of a slice: more hits than 15 % of the detector's good channels. The
// good-channel count walks every channel of the detector, so it is kept per run and geometry
// (the bad-channel list changes only at a run boundary).
#pragma once

namespace chaninfo {
class BadChanList;
}
namespace geo {
class GeometryBase;
}

namespace dt {

class GoodChannelCount {
public:
  /// Channels of the loaded detector that are not bad in the current run.
  unsigned int Get(const geo::GeometryBase& geom, const chaninfo::BadChanList& bad);
  /// The walk itself: every cell of every plane, one bad-channel question each.
  static unsigned int Count(const geo::GeometryBase& geom, const chaninfo::BadChanList& bad);

private:
  int fRun = -1;
  const geo::GeometryBase* fGeom = nullptr;
  unsigned int fNPlanes = 0;
  unsigned int fCount = 0;
};

/// True when a slice of `nhits` hits (both views) exceeds 0.15 of `goodChannels`.
inline bool HighActivity(unsigned int nhits, unsigned int goodChannels)
{
  return static_cast<double>(nhits) > 0.15 * static_cast<double>(goodChannels);
}

}  // namespace dt
