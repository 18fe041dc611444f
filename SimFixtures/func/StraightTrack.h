// Straight particle segments through the detector: clipping to the detector box, the cells a
// segment crosses with exact entry and exit points, the energy loss per length of a particle
// type, and kinematics from mass and kinetic energy. Framework-free; the simulated-event fixture
// producers are thin shells around these.
#pragma once

#include <vector>

#include "GeometryObjects/GeometryBase.h"
#include "GeometryObjects/PlaneGeo.h"
#include "TVector3.h"

namespace simfix {

/// One cell crossed by a segment: the channel and where the segment enters and leaves it (cm).
struct Chord {
  geo::OfflineChan chan;
  TVector3 entry;
  TVector3 exit;
  double Length() const { return (exit - entry).Mag(); }
};

/// The detector box |x| <= hw, |y| <= hh, 0 <= z <= len.
struct Box {
  double hw = 0, hh = 0, len = 0;
  bool Contains(const TVector3& p) const;
};
Box DetectorBox(const geo::GeometryBase& geom);

/// Clips the segment a -> b to the box (parametric slab clipping); false when it misses the box
/// (then a and b are unchanged). The clipped points keep the segment's direction.
bool ClipToBox(const Box& box, TVector3& a, TVector3& b);

/// Cells the segment a -> b crosses, both views, ordered by distance from a. Points outside the
/// detector are clipped first; a segment that misses the detector crosses nothing.
std::vector<Chord> CellsAlong(const geo::GeometryBase& geom, TVector3 a, TVector3 b);

/// Mean energy loss per path length in scintillator (GeV/cm) of a particle type: about a minimum
/// ionising particle for charged leptons and pions, twice that for protons and nuclei, and the
/// same as an electron for photons (their showers are not modelled). 0 for neutrinos.
double DEdx(int pdg);

/// Mass (GeV) of the particle types the fixtures make; 0 for an unknown code.
double Mass(int pdg);

/// Momentum magnitude (GeV) of a particle of mass m and kinetic energy ke.
double MomentumFromKE(double m, double ke);

/// Speed in cm/ns of a particle of mass m and kinetic energy ke (light speed for m = 0).
double Speed(double m, double ke);

}  // namespace simfix
