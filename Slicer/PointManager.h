// slicer::PointManager: the point store and neighbour engine of the space-time density slicer
// and its tuning study. Each hit is reduced to a time, a time resolution, a plane, a cell, a
// whole-number pulse height and a view; every pair gets one dimensionless score (time difference
// corrected for light travel over the resolutions, plane and cell distance, an opposite-view
// plane term and a low-pulse-height penalty). A pair is neighbouring when its score is at most
// the threshold. The object is reused per event: Initalize sets the score parameters, Reset
// starts a new set of hits.
#pragma once

#include <vector>

#include "OnyxDAQConventions/GeoView.h"

namespace slicer {

class PointManager {
public:
  PointManager();

  /// Score parameters: eps the neighbour threshold, pepen the pulse-height penalty scale,
  /// distpen the same-view distance scale (cm), opvplpen the opposite-view plane scale, usepepen
  /// switches the pulse-height term on. The skip flag is left as it is.
  void Initalize(double eps, double pepen, double distpen, double opvplpen, bool usepepen);

  /// Starts a set of n hits: cluster ids all -1, per-hit lists empty, counters zero. With skip
  /// the neighbour scan of a hit stops at the first partner more than 1000 ns later (the hits
  /// must then be added in ascending time). Neighbour and k-distance lists stay until rebuilt.
  void Reset(unsigned int n, bool skip);

  /// Appends one hit: time and resolution in ns, plane, cell, pulse height in photo-electrons
  /// (stored truncated toward zero; a negative value is stored as 0) and view.
  void AddHit(double t, double tres, unsigned int p, unsigned int c, double pe, geo::View_t v);

  /// The score of hits i and pt (indices in the order added). A pair whose two resolutions are
  /// both 0 scores +infinity, so it never neighbours.
  double NeighborScore(unsigned int i, unsigned int pt);

  /// Rebuilds the neighbour list of every hit: the hit itself, then its neighbours in ascending
  /// index. Requires exactly the announced number of hits to have been added.
  void FindNeighbors();

  /// Isolates every hit whose neighbours all lie in the other view (in index order, each hit
  /// seeing the removals made for the earlier ones).
  void CleanUpNeighborhood();

  /// A copy of the point's neighbour list (the point itself first).
  std::vector<unsigned int> regionQuery(unsigned int point);

  void changeClustID(unsigned int point, unsigned int id) { fClustIDs[point] = static_cast<int>(id); }

  /// For every hit its kmax smallest scores against all hits (itself included), ascending,
  /// padded with 1e9. Requires kmax >= 1; n² score evaluations.
  void PreparekDistInfo(unsigned int kmax);

  /// Entry k (from 0) of hit pt's k-distance list; k must be below the last kmax.
  double kDist(unsigned int k, unsigned int pt) const { return fkDistList[pt][k]; }

  /// Writes the hit count and the score and query counters to standard output.
  void DebugPrint() const;

  unsigned int NHitsAdded() const { return static_cast<unsigned int>(fTime.size()); }

  std::vector<int> fClustIDs;                         ///< -1 unvisited, 0 noise, 1.. a cluster
  std::vector<std::vector<unsigned int>> fNeighborList;  ///< per hit: itself, then its neighbours
  std::vector<std::vector<double>> fkDistList;        ///< per hit: its smallest scores, ascending

private:
  std::vector<double> fTime;
  std::vector<double> fTres;
  std::vector<unsigned int> fPlane;
  std::vector<unsigned int> fCell;
  std::vector<unsigned int> fPE;
  std::vector<geo::View_t> fView;
  unsigned int fNhits = 0;
  double fEps = 0;
  bool fSkip = false;
  bool fUsePEPen = false;
  double fPEPen = 0;
  double fDistPenP = 0;
  double fDistPenC = 0;
  double fOpVPlPen = 0;
  unsigned int NScount = 0;
  unsigned int RQcount = 0;
};

}  // namespace slicer
