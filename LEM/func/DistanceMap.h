// The distance kernel between image positions, the potential a trial image makes on the whole
// grid, and the matching energy and matched-charge fraction of two images.
//
// The potential is computed once per trial over all 65536 positions (and copied for the three
// mirrors), so that the energy against a library event costs one lookup and one multiply-add per
// hit of that event: the inner loop of every search.
#pragma once

#include <array>
#include <vector>

#include "LEM/func/EventSummary.h"

class TH2;

namespace lem {

/// The kernel table [plane difference][cell difference]; one per process, built at first use
/// from the four process-wide settings.
class DistanceMap {
 public:
  static const DistanceMap& Instance();

  /// Table value of two positions; 0 when a difference lies outside [0, 255] (cell 256). Two
  /// positions of different views stop the job quoting "dp%2 == 0".
  double InvDist(int aplane, int bplane, int acell, int bcell) const;
  double InvDist(const LiteHit& a, const LiteHit& b) const;
  /// Table of the first 5 x 5 entries as 1/value, for display (the caller owns it).
  TH2* MakeHist() const;

  // Settings, read when the table is built. Changing one after that has no effect and draws a
  // warning naming the setting.
  static void SetPlaneScale(double s);
  static void SetCellScale(double s);
  static void SetDecayPower(double p);
  static void SetExpMode(bool e);
  static double fgPlaneScale;  ///< image planes -> kernel length units (3.5)
  static double fgCellScale;   ///< image cells -> kernel length units (10.5)
  static double fgDecayPower;  ///< power-law exponent (-0.25)
  static bool fgExpMode;       ///< exp(-r) instead of r^power

  /// True once the table has been built.
  static bool Built();

  double fInvDistMap[256][256];

  /// The kernel at dp planes, dc cells.
  static double DistFunc(double dp, double dc);

 private:
  DistanceMap();
};

/// A potential on the image grid, indexed by packed position.
struct Potential {
  Potential() : V(65536, 0.f) {}
  /// Coarse potential for downsampling factor f: the maximum over each coarse block.
  Potential Downsampled(int factor) const;
  std::vector<float> V;
};

/// The potential of a trial and of its three mirrors: V[flipEven][flipOdd].
struct FlippedPotentials {
  Potential V[2][2];
};

/// Adds the potential of trial (mirrored in the flipped views) to V.
void FillPotential(const EventSummary& trial, Potential& V, bool flipEven, bool flipOdd);
/// Adds all four mirrors at once (one kernel pass, three copies).
void FillPotential(const EventSummary& trial, FlippedPotentials& Vs);

/// Energy of trial a (potential Va) against event b:
/// a.selfEnergy + b.selfEnergy - sum over b's hits of Va[cellIdx] * pecorr.
inline float CalcEnergy(const Potential& Va, const MatchableEvent& a, const MatchableEvent& b) {
  const float* v = Va.V.data();
  float e = a.selfEnergy + b.selfEnergy;
  const LiteHit* h = b.hits;
  for (unsigned k = 0, n = b.nhits; k < n; ++k) e -= v[h[k].cellIdx] * h[k].pecorr;
  return e;
}

/// Charge of an image per grid position, for matched-charge fractions against many events.
struct ChargeTable {
  explicit ChargeTable(const EventSummary& a);
  std::vector<float> Q;
  double totalPE;
};

/// Fraction of charge that a and b (mirrored) share, in [0, 1].
double FracChargeMatched(const EventSummary& a, const EventSummary& b, bool flipEven, bool flipOdd);
/// The same with a's charge table built once.
double FracChargeMatched(const ChargeTable& a, const EventSummary& b, bool flipEven, bool flipOdd);

}  // namespace lem
