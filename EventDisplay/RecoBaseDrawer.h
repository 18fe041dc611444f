// evd::RecoBaseDrawer: reconstruction products as drawing primitives: calibrated hits,
// clusters (markers, per-plane box outlines, convex hulls), offline channels, Hough lines,
// vertices, prongs and tracks, and the calibrated-hit time and charge histograms. Products
// come through the slice navigator; options are read at every call.
#pragma once

#include <vector>

class TH1F;

namespace art {
class Event;
}
namespace evdb {
class View2D;
class View3D;
}  // namespace evdb
namespace rb {
class CellHit;
class Cluster;
class HoughResult;
class Prong;
class Track;
class Vertex;
}  // namespace rb

namespace evd {

class RecoBaseDrawer {
public:
  RecoBaseDrawer() = default;

  void CellHit2D(const art::Event& evt, evdb::View2D* xzview, evdb::View2D* yzview);
  void CellHit3D(const art::Event& evt, evdb::View3D* view);
  void Cluster2D(const art::Event& evt, evdb::View2D* xzview, evdb::View2D* yzview);
  void Cluster3D(const art::Event& evt, evdb::View3D* view);
  void OfflineChans2D(const art::Event& evt, evdb::View2D* xzview, evdb::View2D* yzview);
  void HoughResult2D(const art::Event& evt, evdb::View2D* xzview, evdb::View2D* yzview);
  void Vertex2D(const art::Event& evt, evdb::View2D* xzview, evdb::View2D* yzview);
  void Prong2D(const art::Event& evt, evdb::View2D* xzview, evdb::View2D* yzview);
  void Track2D(const art::Event& evt, evdb::View2D* xzview, evdb::View2D* yzview);
  void Prong3D(const art::Event& evt, evdb::View3D* view);
  void FillTQHisto(const art::Event& evt, TH1F* thisto, TH1F* qhisto);

  void DrawCluster2D(std::vector<const rb::Cluster*>& clusters, evdb::View2D* xzview, evdb::View2D* yzview,
                     std::vector<int>& index);
  void DrawVertices2D(std::vector<const rb::Vertex*>& vertices, evdb::View2D* xzview, evdb::View2D* yzview,
                      std::vector<int>& index);
  void DrawProng2D(std::vector<const rb::Prong*>& prongs, evdb::View2D* xzview, evdb::View2D* yzview,
                   std::vector<int>& index);
  void DrawTrack2D(std::vector<const rb::Track*>& tracks, evdb::View2D* xzview, evdb::View2D* yzview,
                   std::vector<int>& index);
  void DrawHoughResults2D(std::vector<const rb::HoughResult*>& results, evdb::View2D* xzview, evdb::View2D* yzview);
  void DrawProng3D(std::vector<const rb::Prong*>& prongs, evdb::View3D* view, std::vector<int>& index);
  void DrawTrack3D(std::vector<const rb::Track*>& tracks, evdb::View3D* view, std::vector<int>& index);

  /// The per-plane box outline of the cluster's cells of `view` (0 X, 1 Y), appended to the
  /// transverse and z point lists and closed at its first vertex; nothing for an empty view.
  void GetClusterOutlines(const rb::Cluster* c, int view, std::vector<double>& vpts, std::vector<double>& zpts);
  /// The convex hull of the cell corners (gift wrapping); throws cet::exception
  /// "RecoBaseDrawer" when the walk breaks its invariants (no closure within N + 1 steps).
  void GetClusterOutlinesConvexHull(const rb::Cluster* c, int view, std::vector<double>& vpts,
                                    std::vector<double>& zpts) const;

  int GetClusterColor(unsigned int i);
  /// 18 when both times (ns) lie outside the raw-time colour scale, else c.
  int DimOutOfTime(double t1, double t2, int c);
  /// c when `h` is one of `list`, else 18. (One call: the list is searched linearly; the hit
  /// drawing uses a set of the list instead.)
  int DimFiltered(const rb::CellHit* h, std::vector<const rb::CellHit*> list, int c);
};

}  // namespace evd
