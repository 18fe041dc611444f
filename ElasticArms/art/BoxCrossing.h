// Where a simulated particle's trajectory first enters and first leaves the detector box
// |x| <= hw, |y| <= hh, 0 <= z <= len: the crossing points on the faces, point 0 when it starts
// inside, the last point when it never leaves, and -5e9 in every coordinate for both when it
// never enters (also for a trajectory without points).
#pragma once

#include <cmath>

#include "GeometryObjects/Geo.h"
#include "TVector3.h"
#include "nusimdata/SimulationBase/MCParticle.h"

namespace earms {

inline void BoxEntryExit(const simb::MCParticle& p, double hw, double hh, double len, TVector3& entry, TVector3& exit)
{
  const auto inside = [&](const TVector3& x) {
    return std::abs(x.X()) <= hw && std::abs(x.Y()) <= hh && x.Z() >= 0 && x.Z() <= len;
  };
  const auto project = [&](const TVector3& from, const TVector3& towards) {
    const TVector3 d = (towards - from).Unit();
    const double xyz[3] = {from.X(), from.Y(), from.Z()}, dxyz[3] = {d.X(), d.Y(), d.Z()};
    double out[3];
    geo::ProjectToBoxEdge(xyz, dxyz, -hw, hw, -hh, hh, 0, len, out);
    return TVector3(out[0], out[1], out[2]);
  };
  bool entered = false, exited = false;
  const unsigned int n = p.NumberTrajectoryPoints();
  for (unsigned int k = 0; k < n; ++k) {
    const TVector3 x = p.Position(k).Vect();
    if (inside(x) && !entered) {
      entered = true;
      entry = k == 0 ? x : project(x, p.Position(k - 1).Vect());
    }
    else if (!inside(x) && entered && !exited) {
      exited = true;
      exit = project(p.Position(k - 1).Vect(), x);
    }
  }
  if (!entered) {
    entry.SetXYZ(-5e9, -5e9, -5e9);
    exit = entry;
  }
  else if (!exited)
    exit = p.Position(n - 1).Vect();
}

}  // namespace earms
