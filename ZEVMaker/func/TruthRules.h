// Framework-free rules of the summary producer's truth records: the order of a neutrino
// interaction's stored primaries (the primary lepton first), the Michel-electron test and a
// cosmic primary's crossing of the detector box, and the generator entries' visible-energy fractions.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "StandardRecord/SRGenerator.h"
#include "TVector3.h"

namespace zev {

/// What the primary ordering needs of one stored particle.
struct StoredParticle {
  int trackId = 0;
  int mother = 0;  ///< 0 for a primary
  int pdg = 0;
  double energy = 0;  ///< at its first trajectory point, GeV
};

struct PrimaryOrder {
  std::vector<std::size_t> order;  ///< indices into the particle list, each particle at most once
  std::size_t nLeptons = 0;        ///< primaries matched as the interaction's lepton
};

/// The primaries of `particles` (ascending track id) for the record's `prim` list: those of code
/// `lepPdg` within 0.0001 GeV of `lepEnergy` (both ends included) first, then the other primaries,
/// each in the given order.
PrimaryOrder OrderPrimaries(const std::vector<StoredParticle>& particles, int lepPdg, double lepEnergy);

/// An electron or positron from the decay of a muon: |pdg| 11, a mother, the mother's |pdg| 13
/// (`motherPdg` 0 when the mother is not stored) and the creating process exactly "Decay".
bool IsMichelElectron(int pdg, int mother, int motherPdg, const std::string& process);

struct BoxCrossing {
  bool entered = false, exited = false;
  TVector3 enter, exit, stop;
};

/// Where the trajectory `points` (at least one) enters and first leaves the box |x| <= halfWidth,
/// |y| <= halfHeight, 0 <= z <= length (bounds inside). Entering at the first point: enter is that
/// point; later: the box edge on the segment from the previous point. Never entering: enter and
/// exit are (-5e9, -5e9, -5e9); never leaving: exit is the last point. Re-entries change nothing.
BoxCrossing CrossDetectorBox(const std::vector<TVector3>& points, double halfWidth, double halfHeight, double length);

/// Sets each entry's fVisEfraction to its visEinslc over the sum of visEinslc of all entries
/// (summed in double). Entries whose sum is 0 keep their fractions: without visible energy there
/// is nothing to share. Event processing does not call it (each entry there carries 1.0).
void CalculateVisEFraction(std::vector<SRGenerator>& gens);

}  // namespace zev
