// Flat lists of one-view hit positions with cell sizes, times and weights, for fitters that work
// without the geometry; and a lookup of hits by (plane, cell).
#pragma once

#include <map>
#include <vector>

#include "OnyxDAQConventions/GeoView.h"
#include "OnyxDAQConventions/OfflineChan.h"
#include "RecoBase/Cluster.h"
#include "RecoBaseHit/CellHit.h"
#include "canvas/Persistency/Common/Ptr.h"
#include "canvas/Persistency/Common/PtrVector.h"

namespace rb {

class Hit2D {
public:
  Hit2D(geo::View_t v = geo::kXorY, double xy = 0, double z = 0, double t = 0, double cxy = 0, double cz = 0,
        double w = 1)
    : fView(v), fXY(xy), fZ(z), fT(t), fCXY(cxy), fCZ(cz), fW(w)
  {
  }

  geo::View_t fView;  ///< view of the hit's plane
  double fXY;         ///< transverse position of the cell centre (cm)
  double fZ;          ///< z of the cell centre (cm)
  double fT;          ///< time (ns)
  double fCXY;        ///< half-width of the cell (cm)
  double fCZ;         ///< half-depth of the cell (cm)
  double fW;          ///< weight
};

class HitList : public std::vector<rb::Hit2D> {
public:
  HitList() = default;
  /// n default hits.
  explicit HitList(unsigned int n) : std::vector<rb::Hit2D>(n) {}
  /// One hit per cluster hit in global order: the cell centre and sizes from the geometry, the
  /// hit's time, weight PE() when `wbyq` else 1 (the cluster's weights are not used).
  HitList(const rb::Cluster& clust, bool wbyq);
  HitList(const HitList&) = default;
  HitList& operator=(const HitList&) = default;
  HitList(HitList&&) = default;
  HitList& operator=(HitList&&) = default;

  void AddHit(geo::View_t v, double xy, double z, double t, double cxy, double cz, double w)
  {
    emplace_back(v, xy, z, t, cxy, cz, w);
  }
  /// Overwrites element i; requires i < size().
  void SetHit(unsigned int i, geo::View_t v, double xy, double z, double t, double cxy, double cz, double w);
};

class HitMap {
public:
  HitMap() = default;
  explicit HitMap(const art::PtrVector<rb::CellHit>& chits) { Add(chits); }
  explicit HitMap(const rb::Cluster* clust) { Add(clust); }

  /// Files the hit under its (plane, cell); a channel's hit is replaced only by one of larger PE.
  void Add(const art::Ptr<rb::CellHit>& chit);
  void Add(const art::PtrVector<rb::CellHit>& chits);
  void Add(const rb::Cluster* clust);
  void Remove(unsigned int plane, unsigned int cell) { fMap.erase(Key(plane, cell)); }
  /// Empties the map.
  void Clear() { fMap.clear(); }
  bool CellExists(unsigned int plane, unsigned int cell) const { return fMap.count(Key(plane, cell)) != 0; }
  /// The hit of the channel, or a null Ptr.
  art::Ptr<rb::CellHit> Cell(unsigned int plane, unsigned int cell) const;
  art::Ptr<rb::CellHit> operator()(unsigned int planeIdx, unsigned int cellIdx) const { return Cell(planeIdx, cellIdx); }

protected:
  static geo::OfflineChan Key(unsigned int plane, unsigned int cell)
  {
    return geo::OfflineChan(static_cast<unsigned short>(plane), static_cast<unsigned short>(cell));
  }
  std::map<geo::OfflineChan, art::Ptr<rb::CellHit>> fMap;
};

}  // namespace rb
