// The two simpler slicing algorithms, framework-free: "Neighbor" cuts the time-ordered hits into
// chunks at large time gaps (bridged by well-connected hits), rescues the hits of too-small
// chunks, drops hits without a loose neighbour and optionally splits chunks at plane gaps;
// "Window" cuts where a sliding time window holds too few hits, then splits at plane gaps. Both
// return the slices followed by one slice flagged as noise (also when empty), and every input
// hit ends in exactly one output slice.
#pragma once

#include <functional>
#include <vector>

#include "RecoBase/Cluster.h"
#include "RecoBaseHit/CellHit.h"
#include "canvas/Persistency/Common/Ptr.h"

namespace slicer {

using HitList = std::vector<art::Ptr<rb::CellHit>>;

/// The fixed time settings of the neighbour algorithm for one detector (ns).
struct NeighborGaps {
  double bigGap;
  double lonerGap;
  double graceGap;
  unsigned int minNumWeakNeighbors;
  unsigned int maxNeighbors = 1;
  /// Near detector (1), surface prototype (3), any other (far detector included);
  /// doNotSliceAnything widens bigGap to 9e10 ns.
  static NeighborGaps ForDetector(int detId, bool doNotSliceAnything);
};

struct PartitionSettings {
  unsigned int minHits = 0;       ///< smallest number of hits of a slice
  double timeWindow = 0;          ///< window algorithm: window length (ns), > 0
  bool separateZGaps = false;     ///< neighbour algorithm: split chunks at plane gaps
  double zGapAllowed = 0;         ///< largest plane step that does not split (planes)
  bool sliceByBlock = false;      ///< also cut at readout-block boundaries
  bool doNotSliceAnything = false;///< neighbour algorithm: all hits in one time chunk
};

class PartitionAlg {
public:
  /// blockOfPlane gives the readout-block number of a plane of the current detector; it is
  /// called only with sliceByBlock.
  PartitionAlg(PartitionSettings settings, std::function<int(unsigned int)> blockOfPlane);

  /// The neighbour algorithm with the gaps of detector detId.
  std::vector<rb::Cluster> NeighborSlice(HitList hits, int detId) const;
  /// The window algorithm.
  std::vector<rb::Cluster> WindowSlice(HitList hits) const;

  /// Sorts hits by plane (in place) and splits them where the plane step exceeds zGapAllowed;
  /// keeps the pieces of more than minHits hits, or all with returnAllSlices. The hits of pieces
  /// left out are appended to *dropped when given. With sliceByBlock each kept piece is further
  /// split at block boundaries.
  std::vector<HitList> WindowSliceZ(HitList& hits, bool returnAllSlices, HitList* dropped = nullptr) const;
  /// Splits plane-ordered hits where successive hits lie in different readout blocks.
  std::vector<HitList> BlockSlice(const HitList& hits) const;

  /// Same view and within 5 planes and 6 cells (strict) or 20 planes and 24 cells (weak).
  static bool AreNeighbors(const rb::CellHit& a, const rb::CellHit& b, bool weak);
  static float HitTime(const rb::CellHit& h) { return h.TNS(); }

  /// Adds to counts[k] of both hits of every pair of `hits` (indices into counts) that are
  /// neighbours within planeGap planes and cellGap cells; pairs are found through buckets by
  /// view and plane, so only pairs within planeGap planes are ever tested.
  static void CountNeighbours(const HitList& hits, const std::vector<unsigned int>& members,
                              unsigned int planeGap, unsigned int cellGap, std::vector<unsigned int>& counts);

private:
  PartitionSettings fSettings;
  std::function<int(unsigned int)> fBlockOfPlane;
};

}  // namespace slicer
