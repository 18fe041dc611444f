// Shower energies and library probabilities: absolute scale, ADC conversion, energy bins and
// quadrants of the dE/dx library, interpolated per-plane probabilities, the neutral-pion pairing
// and the electron-neutrino energy. Energies in GeV, lengths in cm, dE/dx in GeV/cm.
#pragma once

#include <vector>

#include "OnyxDAQConventions/GeoView.h"
#include "TVector3.h"

class TH1D;

namespace qwshower {

class ShowerLibrary;

/// Centres of the library's eleven energy bins.
constexpr double kEnergyBinCentre[11] = {0.125, 0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 3.5, 4.0, 4.5, 5.0};

/// Absolute-scale factor (energies are divided by it).
double ECorrMC(bool corAbsCell);
/// ADC counts per GeV at fibre distance d from the readout; d below 0 (beyond the readout end,
/// where the fitted curve turns negative) is taken as 0.
double CellADCToGeV(double d, geo::View_t view);
/// Data/simulation cell-energy factor (1 unless e > 0 and d > 0; 1 for a factor below 1e-4).
double CellEDataMC(double e, double d, geo::View_t view);
/// The position factor of a shower's energy from the mean x and y of its ends.
double PositionFactor(double meanX, double meanY, bool corAbsCell);

/// One shower's claim on a cell it took: its sharing weight (prong PE × exp(−0.328769 d)), the
/// cell's calibrated GeV per PE at the prong's position along the cell before any data/simulation
/// factor (not above 0 or not finite: uncalibrated there), the cell's ADC-scale energy at that
/// position (read only with `byADC`) and the data/simulation factor the share is divided by.
struct CellClaim {
  double weight = 0, gevPerPE = 0, adcGeV = 0, dataMC = 1;
};
/// Shares (GeV) of one cell among the showers that took it (weight > 0), written to `share`
/// (resized to the claims): the cell is split once, by weight / gevPerPE, and each part valued in
/// its shower's own calibration, PE × weight / Σ(weight / gevPerPE); with `byADC` by weight, of
/// adcGeV. A claim uncalibrated at the cell takes no part and gets 0 (its part would be counted
/// twice); with no calibrated claim every share is 0. Each share is divided once by its dataMC.
void ShareCellEnergy(double pe, const std::vector<CellClaim>& claims, bool byADC, std::vector<double>& share);

/// The two neighbouring energy bins of g and its distances to their centres.
struct EnergyBins {
  int b0 = 0, b1 = 0;
  double d0 = 0, d1 = 0;
};
EnergyBins FindEnergyBins(double g);
/// The energy bin a shower of energy g fills in the library: edges 0, 0.25, 0.75, ..., 5.25 GeV;
/// below 0 bin 0, above 5.25 bin 10.
int LibraryEnergyBin(double g);
/// Library position of shower plane q for an axis of z component dirZ: ⌊q/max(|dirZ|, 1e-6)⌋,
/// the lower of the two positions the lookup interpolates between (kNLongPositions when beyond).
int LibraryPosition(unsigned int q, double dirZ);
/// Quadrant 0..3 of a shower mid-point (later rules override earlier ones; the axes with the
/// other coordinate ≤ 0 belong to quadrant 3).
int Region(const TVector3& mid);

/// Library probability density of v in histogram H: 1 outside the library's ranges (the caller
/// passes inRange), 0 for no histogram or fewer than one entry, else max(Interpolate, 1e-4) ×
/// bins / entries.
double LibraryProb(const TH1D* h, double v);
/// Probability of shower plane q at dE/dx v under hypothesis h, interpolated between library
/// positions ⌊q/|dz|⌋ and the next (|dz| at least 1e-6) and between the energy bins.
double InterPlaneDedxProb(const ShowerLibrary& lib, unsigned int q, double dirZ, double v, int h, int region,
                          const EnergyBins& bins);
/// Mean ln p over the planes (p raised to 1e-4); with badChannel only planes above 1e-7 count.
/// `inverted` reads the dE/dx of plane n − q (0 at q = 0) against library position q.
double DedxLongLL(const ShowerLibrary& lib, const std::vector<double>& planeDedx, double dirZ, int h, int region,
                  const EnergyBins& bins, bool badChannel, bool inverted);

/// Probability of transverse band t at dE/dx v under hypothesis h, between the energy bins.
double InterCellTransDedxProb(const ShowerLibrary& lib, unsigned int t, double v, int h, int region,
                              const EnergyBins& bins);
/// Mean ln p over the bands with dE/dx ≥ −0.5 (p raised to 1e-4); 0 when none takes part.
double DedxTransLL(const ShowerLibrary& lib, const double* bandDedx, int h, int region, const EnergyBins& bins);

/// Electron-neutrino energy from shower energy e and the slice energy outside it h; the
/// hadronic term is 0 for h ≤ 0 (the fit's denominator crosses zero just below).
double NueEnergy(double e, double h);

/// Neutral-pion pairing of shower i against the others of its slice: the pair mass nearest
/// 0.15 GeV (0 when none or below 0) and the partner's position (−1 when none).
struct Pairing {
  double mass = 0;
  int partner = -1;
};
Pairing PairShower(const std::vector<double>& energies, const std::vector<TVector3>& dirs, std::size_t i);

}  // namespace qwshower
