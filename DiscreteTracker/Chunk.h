// One way a track can cross one plane: a stretch of adjacent hit and dead cells, entered through
// one range of cells at the upstream face and left through another at the downstream face.
#pragma once

#include "DiscreteTracker/Segment.h"

#include "GeometryObjects/Geo.h"
#include "RecoBaseHit/CellHit.h"
#include "canvas/Persistency/Common/Ptr.h"
#include "canvas/Persistency/Common/PtrVector.h"

#include <memory>
#include <utility>

namespace geo {
class CellGeo;
class GeometryBase;
}  // namespace geo

namespace dt {

class Chunk {
public:
  /// A placeholder, assigned before any other use.
  Chunk() = default;
  /// Entry range [cellInLo, cellInHi], exit range [cellOutLo, cellOutHi]; `up`: cell numbers rise
  /// along the track.
  Chunk(int plane, int cellInLo, int cellInHi, int cellOutLo, int cellOutHi, bool up, art::PtrVector<rb::CellHit> hits);

  int Plane() const { return fPlane; }
  bool Up() const { return fUp; }
  int EntryCellLo() const { return fEntryCellLo; }
  int EntryCellHi() const { return fEntryCellHi; }
  int ExitCellLo() const { return fExitCellLo; }
  int ExitCellHi() const { return fExitCellHi; }
  int BottomExtremeCell() const { return fUp ? fEntryCellLo : fExitCellLo; }
  int BottomHitCell() const { return fUp ? fEntryCellHi : fExitCellHi; }
  int TopHitCell() const { return fUp ? fExitCellLo : fEntryCellLo; }
  int TopExtremeCell() const { return fUp ? fExitCellHi : fEntryCellHi; }

  /// The same cells crossed in sense `up`.
  void SetUp(bool up);

  bool HasHits() const { return fHits != nullptr; }
  bool AllDead() const { return fHits == nullptr; }
  const art::PtrVector<rb::CellHit>& AllHits() const;
  /// The hits whose cell rectangle the line v = grad z + icept crosses (edges included).
  art::PtrVector<rb::CellHit> HitsOnLine(double grad, double icept) const;

  /// Entry segment first, exit segment second; cached until the chunk changes.
  std::pair<Segment, Segment> GetSegs() const;

  /// True when the chunk covers more than one cell.
  bool IsWorthShowering() const;
  bool IsShowerChunk() const { return fShowerChunk; }
  void SetShowerChunk()
  {
    fShowerChunk = true;
    fSegsDirty = true;
  }

  /// Same plane and same four cells; the sense is not compared.
  bool Matches(const Chunk& other) const;

  /// The cell centre's coordinate of `view`, its half width, its z and its half depth.
  static void CellMeasurements(geo::View_t view, const geo::CellGeo* cell, double& v, double& dv, double& z,
                               double& dz);
  /// Edges of cell `cell` of plane `plane` in the plane's view: gap below (upper edge of cell − 1,
  /// −1000 without one), lower edge, upper edge, gap above (lower edge of cell + 1, +1000 without
  /// one), upstream and downstream face. From a table of the geometry's cells (CellMeasurements
  /// of each, filled plane by plane on first use).
  static void CellPoints(const geo::GeometryBase& geom, int plane, int cell, double& gapBelow, double& lo,
                         double& hi, double& gapAbove, double& z0, double& z1);
  /// Forgets the cell table when `geom` is not the geometry it was filled from (another object,
  /// plane count or GDML file); every view of a slice asks once.
  static void SyncCellTable(const geo::GeometryBase& geom);

private:
  void computeSegs() const;

  int fPlane = 0;
  int fEntryCellLo = 0, fEntryCellHi = 0;
  int fExitCellLo = 0, fExitCellHi = 0;
  bool fUp = false;
  bool fShowerChunk = false;
  mutable bool fSegsDirty = true;
  mutable std::pair<Segment, Segment> fSegs;
  // Shared by the copies of a chunk (candidates copy their chunks often); null without hits.
  std::shared_ptr<const art::PtrVector<rb::CellHit>> fHits;
};

}  // namespace dt
