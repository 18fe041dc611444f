#include "GeometryObjects/CellGeo.h"

#include <cmath>

#include "GeometryObjects/PlaneGeo.h"
#include "TGeoBBox.h"
#include "TGeoMatrix.h"
#include "TGeoNode.h"
#include "TGeoVolume.h"
#include "TVector3.h"
#include "cetlib_except/exception.h"
#include "GeometryObjects/SourcePos.h"

namespace geo {

CellGeo::CellGeo(std::vector<const TGeoNode*>& nodes, int depth)
  : fId(NodesToUniqueId(nodes, static_cast<unsigned int>(depth))),
    fCellNode(nodes[depth]),
    fGeoMatrix(WorldMatrix(nodes, static_cast<unsigned int>(depth))),
    fGeoMatrixOriginal(std::make_unique<TGeoHMatrix>(*fGeoMatrix)),
    fIsOriginal(true)
{
  const TGeoBBox* box = fCellNode->GetVolume()->Box();
  if (box == nullptr)
    throw cet::exception("BAD_NODE") << "cell volume " << fCellNode->GetVolume()->GetName() << " has no box shape"
                                     << GEO_HERE;
  fHalfW = box->GetDX();
  fHalfD = box->GetDY();
  fHalfL = box->GetDZ();
  CacheCenter();
}

void CellGeo::CacheCenter()
{
  const double origin[3] = {0, 0, 0};
  fGeoMatrix->LocalToMaster(origin, fCenter);
}

CellGeo::~CellGeo() = default;

void CellGeo::GetPointAt(double* xyz, double localz) const
{
  const double local[3] = {0, 0, localz};
  fGeoMatrix->LocalToMaster(local, xyz);
}

void CellGeo::GetCenter(TVector3& xyz, double localz) const
{
  double w[3];
  GetCenter(w, localz);
  xyz.SetXYZ(w[0], w[1], w[2]);
}

void CellGeo::LocalToWorld(const double* local, double* world) const { fGeoMatrix->LocalToMaster(local, world); }
void CellGeo::LocalToWorldVect(const double* local, double* world) const
{
  fGeoMatrix->LocalToMasterVect(local, world);
}
void CellGeo::WorldToLocal(const double* world, double* local) const { fGeoMatrix->MasterToLocal(world, local); }
void CellGeo::WorldToLocalVect(const double* world, double* local) const
{
  fGeoMatrix->MasterToLocalVect(world, local);
}

void CellGeo::TranslateCell(double dx, double dy, double dz)
{
  TGeoRotation rot("alignmentRot", 0, 0, 0);
  TGeoTranslation tr(dx, dy, dz);
  TGeoCombiTrans t(tr, rot);
  TranslateCell(&t);
}

void CellGeo::TranslateCell(TGeoCombiTrans* t)
{
  *fGeoMatrix = *fGeoMatrixOriginal;
  fGeoMatrix->MultiplyLeft(t);
  fIsOriginal = false;
  CacheCenter();
}

void CellGeo::RestoreOriginal()
{
  *fGeoMatrix = *fGeoMatrixOriginal;
  fIsOriginal = true;
  CacheCenter();
}

}  // namespace geo
