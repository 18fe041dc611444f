// One scintillator cell: its node in the ROOT geometry, its unique identifier and its
// local-to-world transformation (current and as loaded, for alignment).
#pragma once

#include <cmath>
#include <memory>
#include <vector>

#include "OnyxDAQConventions/CellUniqueId.h"

class TGeoNode;
class TGeoHMatrix;
class TGeoCombiTrans;
class TVector3;

namespace geo {

class CellGeo {
public:
  /// The cell is the node at position `depth` of `nodes` (the chain from the top node down to it).
  CellGeo(std::vector<const TGeoNode*>& nodes, int depth);
  ~CellGeo();
  CellGeo(const CellGeo&) = delete;
  CellGeo& operator=(const CellGeo&) = delete;

  /// World position (cm) of the point `localz` along the cell's long axis from its centre (inline:
  /// the centre itself is the look-up most callers make per hit).
  void GetCenter(double* xyz, double localz = 0.0) const
  {
    // The centre as the matrix gives it; a negative zero goes through the matrix.
    if (localz == 0 && !std::signbit(localz)) {
      xyz[0] = fCenter[0];
      xyz[1] = fCenter[1];
      xyz[2] = fCenter[2];
      return;
    }
    GetPointAt(xyz, localz);
  }
  void GetCenter(TVector3& xyz, double localz = 0.0) const;
  /// Distance along the cell from the point at `localz` to the readout end: HalfL() - localz.
  double DistToReadOut(double localz) const { return fHalfL - localz; }

  /// Half-lengths of the cell box along local x (across), y (thickness) and z (length).
  double HalfW() const { return fHalfW; }
  double HalfD() const { return fHalfD; }
  double HalfL() const { return fHalfL; }

  void LocalToWorld(const double* local, double* world) const;
  void LocalToWorldVect(const double* local, double* world) const;
  void WorldToLocal(const double* world, double* local) const;
  void WorldToLocalVect(const double* world, double* local) const;

  /// Displaces the cell by (dx, dy, dz) from its loaded position (displacements do not add up).
  void TranslateCell(double dx, double dy, double dz);
  /// Current matrix = t * loaded matrix.
  void TranslateCell(TGeoCombiTrans* t);
  void RestoreOriginal();
  bool IsOriginal() const { return fIsOriginal; }

  const TGeoNode* Node() const { return fCellNode; }
  const CellUniqueId& Id() const { return fId; }

private:
  CellUniqueId fId;
  const TGeoNode* fCellNode;  // owned by the ROOT geometry
  std::unique_ptr<TGeoHMatrix> fGeoMatrix;
  std::unique_ptr<TGeoHMatrix> fGeoMatrixOriginal;
  bool fIsOriginal;
  double fHalfW, fHalfD, fHalfL;  // read once from the cell's box
  double fCenter[3];              // the current matrix's image of the local origin (the look-up of most callers)
  void CacheCenter();
  void GetPointAt(double* xyz, double localz) const;
};

}  // namespace geo
