#include "DiscreteTracker/Chunk.h"

#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "Utilities/func/Assert.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace dt {

namespace {
/// How far beyond the face a segment's inner window lies, and the allowance beyond a gap edge.
constexpr double kSlab = 0.94;

/// A cell as CellMeasurements gives it, in both views' coordinates.
struct CellBox {
  double x, y, dv, z, dz;
  double V(geo::View_t view) const { return view == geo::kX ? x : y; }
};

struct PlaneCells {
  geo::View_t view = geo::kXorY;
  std::vector<CellBox> cells;
};

/// The cells of one geometry, plane by plane as first asked for: every chunk's gates read four
/// cells and their neighbours, through the geometry's matrices the larger part of the search.
/// One per thread (no locking).
class CellTable {
public:
  void Sync(const geo::GeometryBase& geom)
  {
    if (&geom == fGeom && geom.NPlanes() == fPlanes.size() && geom.GDMLFile() == fGDML) return;
    fGeom = &geom;
    fGDML = geom.GDMLFile();
    fPlanes.assign(geom.NPlanes(), {});
  }
  const PlaneCells& Plane(const geo::GeometryBase& geom, unsigned int plane)
  {
    if (&geom != fGeom) Sync(geom);
    ONYX_ASSERT(plane < fPlanes.size());
    PlaneCells& pc = fPlanes[plane];
    if (pc.cells.empty()) {
      const geo::PlaneGeo* p = geom.Plane(plane);
      pc.view = p->View();
      pc.cells.resize(p->Ncells());
      for (unsigned int c = 0; c < p->Ncells(); ++c) {
        CellBox& box = pc.cells[c];
        double z;
        Chunk::CellMeasurements(geo::kX, p->Cell(static_cast<int>(c)), box.x, box.dv, box.z, box.dz);
        Chunk::CellMeasurements(geo::kY, p->Cell(static_cast<int>(c)), box.y, box.dv, z, box.dz);
      }
    }
    return pc;
  }

private:
  const geo::GeometryBase* fGeom = nullptr;
  std::string fGDML;
  std::vector<PlaneCells> fPlanes;
};

thread_local CellTable gCells;

/// CellPoints on a plane of the table.
void Edges(const PlaneCells& plane, int cell, double& gapBelow, double& lo, double& hi, double& gapAbove, double& z0,
           double& z1)
{
  const std::vector<CellBox>& cells = plane.cells;
  ONYX_ASSERT(cell >= 0 && static_cast<std::size_t>(cell) < cells.size());
  const auto k = static_cast<std::size_t>(cell);
  const CellBox& c = cells[k];
  lo = c.V(plane.view) - c.dv;
  hi = c.V(plane.view) + c.dv;
  z0 = c.z - c.dz;
  z1 = c.z + c.dz;
  gapBelow = k > 0 ? cells[k - 1].V(plane.view) + cells[k - 1].dv : -1000;
  gapAbove = k + 1 < cells.size() ? cells[k + 1].V(plane.view) - cells[k + 1].dv : +1000;
}

const art::PtrVector<rb::CellHit> kNoHits;
}  // namespace

Chunk::Chunk(int plane, int cellInLo, int cellInHi, int cellOutLo, int cellOutHi, bool up,
             art::PtrVector<rb::CellHit> hits)
  : fPlane(plane), fEntryCellLo(cellInLo), fEntryCellHi(cellInHi), fExitCellLo(cellOutLo), fExitCellHi(cellOutHi),
    fUp(up), fHits(hits.empty() ? nullptr : std::make_shared<const art::PtrVector<rb::CellHit>>(std::move(hits)))
{
  ONYX_ASSERT(cellInLo <= cellInHi);
  ONYX_ASSERT(cellOutLo <= cellOutHi);
}

const art::PtrVector<rb::CellHit>& Chunk::AllHits() const { return fHits ? *fHits : kNoHits; }

void Chunk::SyncCellTable(const geo::GeometryBase& geom) { gCells.Sync(geom); }

void Chunk::SetUp(bool up)
{
  if (up == fUp) return;  // the same cells and gates
  fSegsDirty = true;
  std::swap(fEntryCellLo, fExitCellLo);
  std::swap(fEntryCellHi, fExitCellHi);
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

void Chunk::CellPoints(const geo::GeometryBase& geom, int plane, int cell, double& gapBelow, double& lo, double& hi,
                       double& gapAbove, double& z0, double& z1)
{
  Edges(gCells.Plane(geom, static_cast<unsigned int>(plane)), cell, gapBelow, lo, hi, gapAbove, z0, z1);
}

art::PtrVector<rb::CellHit> Chunk::HitsOnLine(double grad, double icept) const
{
  art::PtrVector<rb::CellHit> ret;
  if (!fHits) return ret;
  art::ServiceHandle<geo::Geometry> geom;
  CellTable& table = gCells;
  for (const auto& hit : *fHits) {
    const std::vector<CellBox>& cells = table.Plane(*geom, hit->Plane()).cells;
    ONYX_ASSERT(hit->Cell() < cells.size());
    const CellBox& cell = cells[hit->Cell()];
    const double v = cell.V(hit->View()), dv = cell.dv, z = cell.z, dz = cell.dz;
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
  const PlaneCells& plane = gCells.Plane(*geom, static_cast<unsigned int>(fPlane));
  double a, b, unused1, unused2, zb0, zb1;
  Edges(plane, BottomExtremeCell(), a, b, unused1, unused2, zb0, zb1);
  double c, d, t0, t1;
  Edges(plane, BottomHitCell(), unused1, unused2, c, d, t0, t1);
  double e, f;
  Edges(plane, TopHitCell(), e, f, unused1, unused2, t0, t1);
  double g, h, zt0, zt1;
  Edges(plane, TopExtremeCell(), unused1, unused2, g, h, zt0, zt1);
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
