#include "GeometryObjects/PlaneGeo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/SourcePos.h"
#include "TGeoMatrix.h"
#include "TGeoNode.h"
#include "TGeoVolume.h"
#include "cetlib_except/exception.h"

namespace geo {

std::unique_ptr<TGeoHMatrix> WorldMatrix(const std::vector<const TGeoNode*>& nodes, unsigned int depth)
{
  auto m = std::make_unique<TGeoHMatrix>(*nodes[0]->GetMatrix());
  for (unsigned int i = 1; i <= depth; ++i) m->Multiply(nodes[i]->GetMatrix());
  return m;
}

PlaneGeo::PlaneGeo(std::vector<const TGeoNode*>& nodes, unsigned int depth)
  : fGeoMatrix(WorldMatrix(nodes, depth)),
    fGeoMatrixOriginal(std::make_unique<TGeoHMatrix>(*fGeoMatrix)),
    fIsOriginal(true)
{
  // The world image of 10 cm along the plane's local z (the cell length) tells the view and the
  // readout end.
  const double o[3] = {0, 0, 0}, z10[3] = {0, 0, 10};
  double wo[3], wz[3];
  LocalToWorld(o, wo);
  LocalToWorld(z10, wz);
  const double dx = wz[0] - wo[0], dy = wz[1] - wo[1];
  if (std::abs(dx) < 1 && std::abs(dy - 10) < 1) {
    fView = kX;
    fReadout = kTop;
  }
  else if (std::abs(dx - 10) < 1 && std::abs(dy) < 1) {
    fView = kY;
    fReadout = kWest;
  }
  else if (std::abs(dx + 10) < 1 && std::abs(dy) < 1) {
    fView = kY;
    fReadout = kEast;
  }
  else {
    throw cet::exception("BAD_PLANE_VIEW") << "Could not determine view for plane\n" << GEO_HERE;
  }

  FindCells(nodes, depth);

  // Cell numbers count along the measured coordinate (keys computed once, not per comparison).
  const int axis = fView == kX ? 0 : 1;
  std::vector<std::pair<double, std::unique_ptr<CellGeo>>> keyed;
  keyed.reserve(fCell.size());
  for (auto& c : fCell) {
    double xyz[3];
    c->GetCenter(xyz);
    keyed.emplace_back(xyz[axis], std::move(c));
  }
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < keyed.size(); ++i) fCell[i] = std::move(keyed[i].second);
}

PlaneGeo::~PlaneGeo() = default;

void PlaneGeo::FindCells(std::vector<const TGeoNode*>& nodes, unsigned int depth)
{
  const TGeoNode* node = nodes[depth];
  if (std::strncmp(node->GetName(), "vCell", 5) == 0) {
    MakeCell(nodes, depth);
    return;
  }
  if (depth + 1 >= nodes.size()) throw cet::exception("BAD_NODE") << "Exceeded maximum depth\n" << GEO_HERE;
  const TGeoVolume* vol = node->GetVolume();
  for (int i = 0; i < vol->GetNdaughters(); ++i) {
    nodes[depth + 1] = vol->GetNode(i);
    FindCells(nodes, depth + 1);
  }
}

void PlaneGeo::MakeCell(std::vector<const TGeoNode*>& nodes, unsigned int depth)
{
  fCell.push_back(std::make_unique<CellGeo>(nodes, static_cast<int>(depth)));
}

void PlaneGeo::LocalToWorld(const double* local, double* world) const { fGeoMatrix->LocalToMaster(local, world); }
void PlaneGeo::LocalToWorldVect(const double* local, double* world) const
{
  fGeoMatrix->LocalToMasterVect(local, world);
}
void PlaneGeo::WorldToLocal(const double* world, double* local) const { fGeoMatrix->MasterToLocal(world, local); }
void PlaneGeo::WorldToLocalVect(const double* world, double* local) const
{
  fGeoMatrix->MasterToLocalVect(world, local);
}

void PlaneGeo::TranslatePlane(double dx, double dy, double dz, double phi, double theta, double psi)
{
  TGeoRotation rot("alignmentRot", phi, theta, psi);
  TGeoTranslation tr(dx, dy, dz);
  TGeoCombiTrans t(tr, rot);
  TranslatePlane(&t);
}

void PlaneGeo::TranslatePlane(TGeoCombiTrans* t)
{
  *fGeoMatrix = *fGeoMatrixOriginal;
  fGeoMatrix->MultiplyLeft(t);
  for (auto& c : fCell) c->TranslateCell(t);
  fIsOriginal = false;
}

void PlaneGeo::RestoreOriginal()
{
  *fGeoMatrix = *fGeoMatrixOriginal;
  fIsOriginal = true;
}

}  // namespace geo
