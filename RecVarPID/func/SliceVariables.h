// Every slice and prong variable of the neutral-current study trees, from the same inputs as the
// identifier's fifteen (RvpVariables.h): the hit pass, the longest track, the plane profile with
// its windows, roads and isolation sums, the three- and two-dimensional prongs with their
// balances, the leading prongs and the transverse width. The identifier's inputs are read off
// these values (ComputeRvpInputs), so the record and the trees cannot drift apart. The
// per-tree differences are options. Uncapped: the trees cut the lists to their capacities.
#pragma once

#include <array>
#include <climits>
#include <vector>

#include "RecVarPID/func/RvpVariables.h"

namespace rvp {

/// One track of the slice.
struct RvpTrack {
  double length = 0;  // TotalLength()
  unsigned int nCells = 0, nCellsX = 0, nCellsY = 0;
  double energy = 0;  // TotalGeV()
  int nPlanes = 0;    // plane extent over both views
  bool is3D = true;
  float phi = 0, theta = 0;
  float start[3] = {0, 0, 0}, stop[3] = {0, 0, 0};
};

struct VariableOptions {
  /// Hits of later planes are left out of every hit loop (the validation tree takes 126).
  unsigned int maxPlane = UINT_MAX;
  /// False: the energy loss per plane is 0 (the single-particle tree).
  bool dedx = true;
};

/// Index of the longest track (strictly longer than the best so far, from 0), -1 without one;
/// only3D leaves two-dimensional tracks out.
int LongestTrack(const std::vector<RvpTrack>& tracks, bool only3D = false);

/// Whether a hit enters the sums and lists: calibrated and not beyond the plane limit.
inline bool Counts(const RvpHit& h, const VariableOptions& o) { return h.calibrated && h.plane <= o.maxPlane; }

/// A prong's energy, x-view and y-view energy from its hits (those that count).
void SumProngEnergies(RvpProng& prong, const VariableOptions& o = {});

struct SliceVariables {
  // hit pass
  double recoE = 0;
  int nTotal = 0;  // hits that count
  int nMip = 0;    // of them with 100 < PECorr < 245

  // prongs: positions in RvpSlice::prongs, at most 20 of each kind, association order
  std::vector<int> prongs3D, prongs2D;
  int lead1 = -1, lead2 = -1;  // positions in prongs3D of the two most energetic
  double balance = 1, dphi = 0, cosTheta = 0;
  double balance2D = 1;
  double width = 0;  // energy-weighted transverse width about the leading prong (cm)

  // plane profile, one entry per plane of the extent from the slice's first plane
  std::vector<double> planeE, planeDedx, planeZ;
  std::vector<int> planeN;
  int hitsBeforeFirstPlane = 0;  // hits below the slice's first plane (none in a real slice)
  double road20 = 0, road40 = 0, road60 = 0;
  std::array<double, 10> esig{};  // energy within 2k cm of the plane centres, k = 1 .. 10
  double e20 = 0, e40 = 0;
  double frac2 = -1, frac4 = -1, frac6 = -1;  // largest 2-, 4-, 6-plane window fractions
  std::array<double, 10> eiso{};
  // Energy-weighted spreads about the plane centres: sum of E*d and of E^2*d^2.
  double edxdy = 0, e2dx2dy2 = 0;

  double Efrac20() const { return recoE != 0 ? e20 / recoE : 0; }
  double Efrac40() const { return recoE != 0 ? e40 / recoE : 0; }
  double Fmip() const { return nTotal ? double(nMip) / nTotal : 0; }
};

SliceVariables ComputeSliceVariables(const RvpSlice& slice, const VariableOptions& o = {});

/// The fifteen classifier inputs of computed variables, in the order of kRvpInputNames.
std::array<float, 15> RvpInputs(const RvpSlice& slice, const SliceVariables& v);

}  // namespace rvp
