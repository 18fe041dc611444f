// A cluster with a start point and a direction: the base of the directed reconstruction objects.
// A three-dimensional prong (view kXorY) has a start and direction in space; a two-dimensional
// one (kX or kY) keeps them in its view's coordinate and z ((v, 0, z) for kX, (0, v, z) for kY).
#pragma once

#include "RecoBase/Cluster.h"
#include "TVector3.h"

namespace rb {

class Prong : public rb::Cluster {
public:
  Prong();
  /// Three-dimensional: Cluster(cells, id), SetStart(start), SetDir(dir).
  Prong(const art::PtrVector<rb::CellHit>& cells, TVector3 start, TVector3 dir, int id = 0);
  /// A copy of a three-dimensional cluster with the given ID, start and direction.
  Prong(const rb::Cluster& clust, TVector3 start, TVector3 dir, int id = 0);
  /// Two-dimensional: Cluster(view, cells, id), SetStart(v0, z0), SetDir(dv, dz).
  Prong(const art::PtrVector<rb::CellHit>& cells, geo::View_t view, double v0, double z0, double dv, double dz,
        int id = 0);
  Prong(const std::vector<art::Ptr<rb::CellHit>>& cells, geo::View_t view, double v0, double z0, double dv,
        double dz, int id = 0);
  /// A copy of a two-dimensional cluster with the given ID, start and direction.
  Prong(const rb::Cluster& clust, double v0, double z0, double dv, double dz, int id = 0);
  Prong(const Prong&) = default;
  Prong& operator=(const Prong&) = default;
  ~Prong() override;

  /// 0 for a hit of the prong's own view; otherwise the prong's x (Y-view hit) or y (X-view hit)
  /// at the z of the hit's cell centre. No guard for a direction without z component.
  double W(const rb::CellHit* chit) const override;

  // ---- virtual operations added, in slot order ----
  virtual TVector3 Start() const { return fStart; }
  virtual TVector3 Dir() const { return fDir; }
  /// Requires a three-dimensional prong.
  virtual void SetStart(TVector3 start);
  /// Requires a two-dimensional prong.
  virtual void SetStart(double v0, double z0);
  /// Stores the unit vector (a zero vector stays zero); requires a three-dimensional prong.
  virtual void SetDir(TVector3 dir);
  /// Stores the unit vector of (dv, z) in the view's coordinates; requires a two-dimensional prong.
  virtual void SetDir(double dv, double dz);
  /// How far along the direction the farthest hit cell lies (never below 0).
  virtual double TotalLength() const;

  /// Start().Z() is smaller than the other's.
  bool operator<(const rb::Prong& other) const { return Start().Z() < other.Start().Z(); }

protected:
  TVector3 fStart;
  TVector3 fDir;
};

}  // namespace rb
