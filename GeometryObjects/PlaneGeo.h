// One detector plane: its transformation, its view (which coordinate its cells measure), the side
// where its cells are read out, and its cells sorted along the measured coordinate.
#pragma once

#include <memory>
#include <vector>

#include "OnyxDAQConventions/GeoView.h"
#include "OnyxDAQConventions/OfflineChan.h"
#include "TVector3.h"

class TGeoNode;
class TGeoHMatrix;
class TGeoCombiTrans;

namespace geo {

class CellGeo;

enum _readout { kTop = 0, kWest = 1, kEast = 2, kAnySide = 3 };
typedef _readout Readout_t;

/// One cell crossed by a segment, with the world points (cm) where the segment enters and leaves.
struct CellOnLine {
  OfflineChan chan;
  TVector3 entry;
  TVector3 exit;
};

class PlaneGeo {
public:
  /// The plane is the node at position `depth` of `nodes`; positions beyond it are working space
  /// for the cell search. Throws "BAD_PLANE_VIEW" for an orientation that gives no view and
  /// "BAD_NODE" for a branch deeper than `nodes` allows.
  PlaneGeo(std::vector<const TGeoNode*>& nodes, unsigned int depth);
  ~PlaneGeo();
  PlaneGeo(const PlaneGeo&) = delete;
  PlaneGeo& operator=(const PlaneGeo&) = delete;

  unsigned int Ncells() const { return static_cast<unsigned int>(fCell.size()); }
  /// Cell `icell` of the sorted list; null when icell < 0 or icell >= Ncells().
  const CellGeo* Cell(int icell) const
  {
    return icell < 0 || icell >= static_cast<int>(fCell.size()) ? nullptr : fCell[icell].get();
  }
  View_t View() const { return fView; }
  Readout_t Readout() const { return fReadout; }

  void LocalToWorld(const double* local, double* world) const;
  void LocalToWorldVect(const double* local, double* world) const;
  void WorldToLocal(const double* world, double* local) const;
  void WorldToLocalVect(const double* world, double* local) const;

  /// Displaces the plane and its cells from their loaded positions by a translation and ROOT
  /// Euler angles (degrees). Displacements do not add up.
  void TranslatePlane(double dx, double dy, double dz, double phi, double theta, double psi);
  void TranslatePlane(TGeoCombiTrans* t);
  /// Restores the plane's own matrix; its cells stay displaced until their own RestoreOriginal.
  void RestoreOriginal();
  bool IsOriginal() const { return fIsOriginal; }

private:
  void FindCells(std::vector<const TGeoNode*>& nodes, unsigned int depth);
  void MakeCell(std::vector<const TGeoNode*>& nodes, unsigned int depth);

  std::unique_ptr<TGeoHMatrix> fGeoMatrix;
  std::unique_ptr<TGeoHMatrix> fGeoMatrixOriginal;
  bool fIsOriginal;
  Readout_t fReadout;
  View_t fView;
  std::vector<std::unique_ptr<CellGeo>> fCell;
};

/// World transformation of the node at `depth`: M0 * M1 * ... * Mdepth.
std::unique_ptr<TGeoHMatrix> WorldMatrix(const std::vector<const TGeoNode*>& nodes, unsigned int depth);

}  // namespace geo
