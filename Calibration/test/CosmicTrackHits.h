// What the calibration checks on simulated cosmic rays share: which tracks stop inside the
// detector, and a hit of the calibration sample calibrated as the standard configuration does.
#pragma once

#include <cmath>

#include "CalibrationDataProducts/Products.h"
#include "Calibrator/Calibrator.h"
#include "Geometry/Geometry.h"
#include "GeometryObjects/PlaneGeo.h"
#include "RecoBaseHit/CellHit.h"
#include "RecoBaseHit/RecoHit.h"
#include "RecoBase/Track.h"
#include "TVector3.h"

namespace calib::check {

/// The track's lower end: the stop of a downward muon.
inline TVector3 LowerEnd(const rb::Track& track)
{
  const TVector3 a = track.Start(), b = track.Stop();
  return b.Y() <= a.Y() ? b : a;
}

/// The track's lower end lies 50 cm inside every face.
inline bool StopsInside(const rb::Track& track, const geo::Geometry& geom)
{
  const double W = geom.DetHalfWidth() - 50, H = geom.DetHalfHeight() - 50, L = geom.DetLength() - 50;
  const TVector3 low = LowerEnd(track);
  return std::abs(low.X()) < W && std::abs(low.Y()) < H && low.Z() > 50 && low.Z() < L;
}

/// The scale window of the absolute calibration: hits this far (cm) from a stopping muon's stop.
inline constexpr double kWindowStart = 100, kWindowEnd = 220;

/// Distance of the hit's point (its cell's centre, moved to W along the cell) from the stop.
inline double DistanceFromStop(const geo::GeometryBase& geom, const caldp::PCHit& h, const TVector3& stop)
{
  double pos[3];
  geom.CellInfo(unsigned(h.Plane()), unsigned(h.Cell()), nullptr, pos);
  (geom.Plane(unsigned(h.Plane()))->View() == geo::kX ? pos[1] : pos[0]) = h.W();
  return (TVector3(pos[0], pos[1], pos[2]) - stop).Mag();
}

/// The calibration hit as a simulated cell hit in plane `pg`, calibrated at its position along
/// the cell.
inline rb::RecoHit Calibrated(const caldp::PCHit& h, const geo::PlaneGeo& pg, const calib::Calibrator& cal)
{
  rb::CellHit hit;
  hit.SetPlane(static_cast<unsigned short>(h.Plane()));
  hit.SetCell(static_cast<unsigned short>(h.Cell()));
  hit.SetView(pg.View());
  hit.SetPE(h.PE());
  hit.SetMC();
  return cal.MakeRecoHit(hit, h.W());
}

}  // namespace calib::check
