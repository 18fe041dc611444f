#include "DiscreteTracker/Chunk.h"

#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "Utilities/func/Assert.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"

#include <algorithm>
#include <utility>

namespace dt {

namespace {
/// How far beyond the face a segment's inner window lies, and the allowance beyond a gap edge.
constexpr double kSlab = 0.94;
}  // namespace

Chunk::Chunk(int plane, int cellInLo, int cellInHi, int cellOutLo, int cellOutHi, bool up,
             art::PtrVector<rb::CellHit> hits)
  : fPlane(plane), fEntryCellLo(cellInLo), fEntryCellHi(cellInHi), fExitCellLo(cellOutLo), fExitCellHi(cellOutHi),
    fUp(up), fHits(std::move(hits))
{
  ONYX_ASSERT(cellInLo <= cellInHi);
  ONYX_ASSERT(cellOutLo <= cellOutHi);
}

void Chunk::SetUp(bool up)
{
  fSegsDirty = true;
  if (up != fUp) {
    std::swap(fEntryCellLo, fExitCellLo);
    std::swap(fEntryCellHi, fExitCellHi);
  }
  fUp = up;
}

bool Chunk::IsWorthShowering() const { return fEntryCellLo != fExitCellHi || fEntryCellHi != fExitCellLo; }

bool Chunk::Matches(const Chunk& o) const
{
  return fPlane == o.fPlane && BottomExtremeCell() == o.BottomExtremeCell() && TopExtremeCell() == o.TopExtremeCell() &&
         BottomHitCell() == o.BottomHitCell() && TopHitCell() == o.TopHitCell();
}

void Chunk::CellMeasurements(geo::View_t view, const geo::CellGeo* cell, double& v, double& dv, double& z, double& dz)
{
  double xyz[3];
  cell->GetCenter(xyz);
  v = view == geo::kX ? xyz[0] : xyz[1];
  dv = cell->HalfW();
  z = xyz[2];
  dz = cell->HalfD();
}

void Chunk::CellPoints(const geo::PlaneGeo* plane, int cell, double& gapBelow, double& lo, double& hi, double& gapAbove,
                       double& z0, double& z1)
{
  const geo::View_t view = plane->View();
  double v, dv, z, dz;
  CellMeasurements(view, plane->Cell(cell), v, dv, z, dz);
  lo = v - dv;
  hi = v + dv;
  z0 = z - dz;
  z1 = z + dz;
  double nv, ndv, nz, ndz;
  if (const geo::CellGeo* below = plane->Cell(cell - 1)) {
    CellMeasurements(view, below, nv, ndv, nz, ndz);
    gapBelow = nv + ndv;
  }
  else
    gapBelow = -1000;
  if (const geo::CellGeo* above = plane->Cell(cell + 1)) {
    CellMeasurements(view, above, nv, ndv, nz, ndz);
    gapAbove = nv - ndv;
  }
  else
    gapAbove = +1000;
}

art::PtrVector<rb::CellHit> Chunk::HitsOnLine(double grad, double icept) const
{
  art::ServiceHandle<geo::Geometry> geom;
  art::PtrVector<rb::CellHit> ret;
  for (const auto& hit : fHits) {
    const geo::CellGeo* cell = geom->Plane(hit->Plane())->Cell(hit->Cell());
    double v, dv, z, dz;
    CellMeasurements(hit->View(), cell, v, dv, z, dz);
    double va = grad * (z - dz) + icept, vb = grad * (z + dz) + icept;
    if (va > vb) std::swap(va, vb);
    if (va <= v + dv && vb >= v - dv) ret.push_back(hit);
  }
  return ret;
}

std::pair<Segment, Segment> Chunk::GetSegs() const
{
  if (fSegsDirty) {
    computeSegs();
    fSegsDirty = false;
  }
  return fSegs;
}

void Chunk::computeSegs() const
{
  art::ServiceHandle<geo::Geometry> geom;
  const geo::PlaneGeo* plane = geom->Plane(fPlane);
  double a, b, unused1, unused2, zb0, zb1;
  CellPoints(plane, BottomExtremeCell(), a, b, unused1, unused2, zb0, zb1);
  double c, d, t0, t1;
  CellPoints(plane, BottomHitCell(), unused1, unused2, c, d, t0, t1);
  double e, f;
  CellPoints(plane, TopHitCell(), e, f, unused1, unused2, t0, t1);
  double g, h, zt0, zt1;
  CellPoints(plane, TopExtremeCell(), unused1, unused2, g, h, zt0, zt1);
  if (AllDead()) {
    // The windows open over the whole dead stretch and its gaps.
    b = a;
    c = d;
    f = e;
    g = h;
  }
  const double C = kSlab;
  // With a shower chunk the line may cross the face anywhere across the chunk.
  const double upEntryHi = fShowerChunk ? g : c;
  const double upExitLo = fShowerChunk ? b : f;
  if (fUp) {
    fSegs.first = Segment(zb0, a - C, upEntryHi, zb0 + C, a, h, true, fPlane, fEntryCellLo, fEntryCellHi);
    fSegs.second = Segment(zt1 - C, a, h, zt1, upExitLo, h + C, false, fPlane, fExitCellLo, fExitCellHi);
  }
  else {
    fSegs.first = Segment(zt0, upExitLo, h + C, zt0 + C, a, h, true, fPlane, fEntryCellLo, fEntryCellHi);
    fSegs.second = Segment(zb1 - C, a, h, zb1, a - C, upEntryHi, false, fPlane, fExitCellLo, fExitCellHi);
  }
}

}  // namespace dt
