/*
 * Adds to a prong, in place, the slice hits it lacks. The candidates are gathered and sorted, then
 * the vertex settles which end is the start, first for the prong's axis and then for its plane
 * range. Each candidate is tested by plane and then by its distance to the prong.
 */
#include "ShowerLID/RegrowAlg.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/GeometryBase.h"
#include "GeometryObjects/PlaneGeo.h"
#include "RecoBaseHit/CellHit.h"
#include "ShowerLID/DeconvolveAlg.h"

namespace slid {

void RegrowProng(const geo::GeometryBase& geom, rb::Prong& prong, const rb::Cluster& slice, const rb::Cluster& orphans,
                 const rb::Vertex& vtx, const RegrowConfig& config)
{
  rb::Cluster lesser = slice.Exclude(&prong);
  if (config.removeOrphans)
    for (unsigned int i = 0; i < orphans.NCell(); ++i) lesser.RemoveHit(orphans.Cell(i));
  std::vector<art::Ptr<rb::CellHit>> candidates;
  for (unsigned int i = 0; i < lesser.NCell(); ++i) candidates.push_back(lesser.Cell(i));
  rb::SortByPlaneAndCell(candidates);

  // The end nearer the vertex becomes the start. A one-view prong keeps its orientation: the
  // prong setters accept three-dimensional prongs only.
  const TVector3 dir = prong.Dir();
  TVector3 start = prong.Start();
  TVector3 stop = start + prong.TotalLength() * dir;
  const TVector3 v = vtx.GetXYZ();
  if (prong.Is3D() && (start - v).Mag() > (stop - v).Mag()) {
    std::swap(start, stop);
    prong.SetDir(-dir);
    prong.SetStart(start);
  }

  int startPlane = int(prong.MinPlane()), stopPlane = int(prong.MaxPlane());
  const double x = v.X(), y = v.Y(), z = v.Z();
  const geo::CellUniqueId id = geom.CellId(x, y, z, 1, 1, 0, 1);
  // Where the vertex has no cell, the lowest plane stands in and the low end stays the start. For
  // planes 10 to 30, a vertex in plane 28 is 18 from the low end and 2 from the high one, so the
  // two swap.
  const int vtxPlane = id ? geom.getPlaneID(id) : int(prong.MinPlane());
  if (std::abs(vtxPlane - startPlane) > std::abs(vtxPlane - stopPlane)) std::swap(startPlane, stopPlane);

  const float cellW = float(2 * geom.Plane(1)->Cell(1)->HalfW());
  const int lo = std::min(startPlane, stopPlane), hi = std::max(startPlane, stopPlane);
  for (const auto& hit : candidates) {
    const int plane = int(hit->Plane());
    if (plane < lo || plane > hi) continue;
    // Counts inward from the start in either direction: start 30, stop 10 and plane 27 give 3,
    // which is in the narrow corridor when mipPlane is 4.
    const int diffFromStart = startPlane > stopPlane ? startPlane - plane : plane - startPlane;
    const float dist = DeconvolveAlg::DistanceToCore(geom, *hit, prong);
    if (dist == 9999) continue;
    const bool near = float(diffFromStart) < config.mipPlane;
    if ((near && dist <= config.mipRadius * cellW) || (!near && dist <= config.maxRadius * cellW)) prong.Add(hit, 1);
  }
}

}  // namespace slid
