// A prong with an ordered list of trajectory points, the product of the track fitters. A
// two-dimensional track stores (v, 0, z) for view kX and (0, v, z) for view kY; a
// three-dimensional one points in space. Bad trajectory requests throw cet::exception "Track".
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "RecoBase/Prong.h"
#include "TVector3.h"

namespace rb {

/// a.Z() < b.Z(): the order of points by z.
bool comp_z(const TVector3& a, const TVector3& b);
/// v.Z() < z.
bool compZ(TVector3 v, double z);

class Track : public rb::Prong {
public:
  Track();
  /// Three-dimensional; trajectory {start}.
  Track(const art::PtrVector<rb::CellHit>& cells, TVector3 start, TVector3 dir, int id = 0);
  /// Two-dimensional; trajectory {the 2D point of (v0, z0)}.
  Track(const art::PtrVector<rb::CellHit>& cells, geo::View_t view, double v0, double z0, double dv, double dz,
        int id = 0);
  Track(const std::vector<art::Ptr<rb::CellHit>>& cells, geo::View_t view, double v0, double z0, double dv,
        double dz, int id = 0);
  Track(const rb::Cluster& clust, TVector3 start, TVector3 dir, int id = 0);
  Track(const rb::Cluster& clust, double v0, double z0, double dv, double dz, int id = 0);
  /// A copy of the prong with ID `id`; trajectory {the prong's start}.
  Track(const rb::Prong& prong, int id);
  Track(const Track&) = default;
  Track& operator=(const Track&) = default;
  ~Track() override;

  /// 0 without points; Prong::W with one point; otherwise the trajectory's y (X-view hit) or x
  /// (other hits) interpolated at the z of the hit's cell centre.
  double W(const rb::CellHit* chit) const override;
  /// Prong::SetStart, then point 0 becomes the start (an empty trajectory gets one point).
  void SetStart(TVector3 start) override;
  void SetStart(double v0, double z0) override;
  /// Sum of the distances between successive points.
  double TotalLength() const override;

  // ---- virtual operations added, in slot order ----
  /// Unit vector of the last segment; (0, 0, 0) with fewer than two points.
  virtual TVector3 StopDir() const;
  /// x and y of the trajectory at z, on the segment chosen by FindNeighbouringPoints (extended
  /// beyond its ends).
  virtual void InterpolateXY(double z, double& x, double& y) const;
  /// Unit vector of the segment used at z.
  virtual TVector3 InterpolateDir(double z) const;

  void AppendTrajectoryPoint(TVector3 pt)
  {
    fTraj.push_back(pt);
    TrajectoryChanged();
  }
  /// Throws on a three-dimensional track.
  void AppendTrajectoryPoint(double pv, double pz);
  /// Inserts before the first point and makes it the start.
  void PrependTrajectoryPoint(TVector3 pt);
  /// Throws on a three-dimensional track.
  void PrependTrajectoryPoint(double pv, double pz);
  size_t NTrajectoryPoints() const { return fTraj.size(); }
  const std::vector<TVector3>& Trajectory() const { return fTraj; }
  /// Point i; throws when i >= NTrajectoryPoints().
  TVector3 TrajectoryPoint(unsigned int i) const;
  /// Erases point i (the start is not changed); throws when i >= NTrajectoryPoints().
  void RemoveTrajectoryPoint(unsigned int i);
  void ClearTrajectoryPoints()
  {
    fTraj.clear();
    TrajectoryChanged();
  }
  /// The last point; throws without points.
  TVector3 Stop() const;

  /// Merges this track and `trk`, one X-view and one Y-view track (in either order), into a
  /// three-dimensional track of ID 0 whose trajectory runs by ascending z, with the hits of both
  /// (weights not carried over). Throws when the views are wrong, a track has fewer than two
  /// points, the views do not overlap enough in z to leave two merged points, or a merged segment
  /// used to extend the trajectory has no extent in z.
  rb::Track ZipWith(const rb::Track& trk) const;

  /// One (plane, cell) pair per hit in global order.
  std::vector<std::pair<unsigned int, unsigned int>> PlaneCellPairs() const;
  std::pair<unsigned int, unsigned int> PlaneCellPair(int hitIdx) const { return Cell(hitIdx)->PlaneCellPair(); }

protected:
  /// The two points of the segment used at z; throws with fewer than two points or when no
  /// segment brackets z.
  void FindNeighbouringPoints(double z, TVector3& pt0, TVector3& pt1) const;
  /// x and y at z on the line through a and b (the midpoint when they share z).
  void InterpolatePts(double z, const TVector3& a, const TVector3& b, double& x, double& y) const;
  /// To be called after every change of fTraj: forgets the order of its z.
  void TrajectoryChanged() { fZOrderPoints = 0; }

  std::vector<TVector3> fTraj;

private:
  /// Whether the z of fTraj never falls (1), never rises (-1) or neither (0), found on the first
  /// search after a change; a monotone trajectory is searched by bisection instead of a scan.
  /// Valid while fZOrderPoints is the number of points (0: not known). Neither is stored.
  signed char ZOrder() const;
  mutable std::size_t fZOrderPoints = 0;  //! not stored
  mutable signed char fZOrder = 0;        //! not stored
};

}  // namespace rb
