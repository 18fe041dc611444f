#include "Calibration/func/EfficiencyCells.h"

#include <cmath>
#include <unordered_set>

#include "Calibration/func/ResponseAlgs.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/GeometryBase.h"
#include "GeometryObjects/PlaneGeo.h"
#include "RecoBase/Track.h"

namespace calib {

bool EfficiencyCellsOfTrack(const geo::GeometryBase& geom, const rb::Track& track, const EfficiencyCuts& cuts,
                            std::vector<EfficiencyCell>& cells, long& degenerate)
{
  cells.clear();
  if (track.View() != geo::kXorY || track.NXCell() < cuts.nTrkHits || track.NYCell() < cuts.nTrkHits) return false;
  const TVector3 dir = track.Dir();
  if (std::abs(dir.X()) > 1 || std::abs(dir.Y()) > 1 || std::abs(dir.Z()) > 1) return false;
  const unsigned minplane = track.MinPlane(), maxplane = track.MaxPlane();
  if (maxplane - minplane < cuts.nPlanes || maxplane > cuts.planeMax || minplane > cuts.planeMax) return false;
  const double hw = geom.DetHalfWidth() - cuts.dEdge, hh = geom.DetHalfHeight() - cuts.dEdge;
  const auto inBox = [&](const TVector3& p) {
    return p.Z() > cuts.zMin + cuts.dEdge && p.Z() < cuts.zMax - cuts.dEdge && std::abs(p.X()) < hw && std::abs(p.Y()) < hh;
  };
  const TVector3 start = track.Start(), stop = track.Stop();
  if (inBox(start) || inBox(stop)) return false;

  std::unordered_set<unsigned> hitSet;  // plane * 1024 + cell of the track's hits
  for (const art::Ptr<rb::CellHit>& h : track.AllCells()) hitSet.insert(unsigned(h->Plane()) * 1024u + h->Cell());
  const auto hasHit = [&](int plane, int cell) { return cell >= 0 && hitSet.count(unsigned(plane) * 1024u + unsigned(cell)); };
  std::vector<geo::OfflineChan> xcells, ycells;
  geom.CountCellsOnLine(start, stop, xcells, ycells);
  for (const std::vector<geo::OfflineChan>* list : {&xcells, &ycells})
    for (const geo::OfflineChan& c : *list) {
      const int plane = int(c.Plane()), cell = int(c.Cell());
      const geo::PlaneGeo* pg = geom.Plane(unsigned(plane));
      const geo::CellGeo* cg = pg->Cell(cell);
      if (!cg) continue;
      double center[3];
      cg->GetCenter(center);
      const double zc = center[2];
      if (zc < cuts.zMin || zc > cuts.zMax) continue;
      if (!hasHit(plane, cell + 1) || !hasHit(plane, cell - 1)) continue;
      if (unsigned(plane) > cuts.planeMax - 1) continue;
      double W = 0, path = 0;
      if (!CrossingWPath(pg->View(), cg->HalfW(), dir, start, zc, W, path)) {
        ++degenerate;
        continue;
      }
      cells.push_back({unsigned(plane), unsigned(cell), pg->View(), W, path, geom.DistToElectronics(W, *cg),
                       bool(hasHit(plane, cell))});
    }
  return true;
}

}  // namespace calib
