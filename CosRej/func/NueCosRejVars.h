// Framework-free electron-neutrino cosmic-rejection variables of one slice (docs/nue-cosmic-rejection.md):
// hits per plane, the transverse momentum fractions of the first vertex's prongs, the leading
// shower's distances to the six detector faces, its distance to the vertex, the angle to the
// second shower and the position of its shower maximum.
#pragma once

#include <optional>
#include <vector>

#include "CosRej/NueCosRej.h"
#include "TVector3.h"

namespace cosrej {

struct ShowerHit {
  unsigned plane = 0;
  TVector3 pos;       ///< cm
  double weight = 0;  ///< the hit's photo-electrons, proportional to its deposit
};

struct LeadingShower {
  TVector3 start, stop, dir;  ///< dir need not be unit length
  std::vector<ShowerHit> hits;
};

struct VertexProng {
  TVector3 start, dir;
  double energy = 0;  ///< GeV
};

struct NueCosRejInput {
  double halfWidth = 0, halfHeight = 0, length = 0;  ///< the detector box, cm
  TVector3 beamDir{0, 0, 1};
  unsigned sliceHits = 0, slicePlanes = 0;  ///< planes from the first to the last with a hit
  LeadingShower leading;
  std::optional<TVector3> secondDir;  ///< direction of the second most energetic shower
  std::optional<TVector3> vertex;     ///< the slice's first vertex
  std::vector<VertexProng> prongs;    ///< the three-dimensional prongs of that vertex
};

/// A prong whose start lies farther than this from the vertex counts as a converted photon.
constexpr double kPhotonGapCm = 10;

/// The record of one slice; a quantity without its inputs (no vertex, no second shower, no prong
/// of a kind, no plane) keeps -5.
NueCosRej ComputeNueCosRej(const NueCosRejInput& in);

}  // namespace cosrej
