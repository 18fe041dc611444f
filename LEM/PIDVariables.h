// The matching identification's arithmetic, without the framework: the library reweighting, the
// weighted means and straight-line extrapolations of match properties against the potential, and
// the classifier inputs. lem::MakePID runs it per slice.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "LEM/func/EventSummary.h"
#include "LEM/func/MatchList.h"
#include "LEM/func/PIDExtraVars.h"

namespace lem {

enum WeightScheme {
  kUnweighted = 0, kSimple, kExp, kSigOnly, kSigOnlyExp, kBkgOnly, kBkgOnlyExp, kSig50Only, kSig90Only, kPi0Only
};
enum MatchVar {
  kSigFrac = 0, kBkgFrac, kNumuFrac, kY, kQFrac, kSigFrac50, kSigFrac90, kL0, kL1, kTrueEVis, kQESigFrac,
  kResSigFrac, kDISSigFrac, kQENCFrac, kResNCFrac, kDISNCFrac, kQENumuFrac, kResNumuFrac, kDISNumuFrac
};

class PIDCalculator {
 public:
  /// positional: the factor of a match is exp(-(i / L)^P) of its list position i; otherwise
  /// exp(-(p / (L pmax))^P) of its potential p (pmax: the list's last potential).
  PIDCalculator(bool positional, double expLength, double expPow);

  /// The run's reweighting. A zero denominator (a library without neutral-current, signal or
  /// enriched events) gives the factor 1; the returned text then names it (else empty).
  std::string SetScales(const LibrarySummary& s);
  /// The line printed at the start of a run: "Reweighted to sig, bkg, enrich = a, b, c".
  std::string ReweightedLine(const LibrarySummary& s) const;

  /// All variables but the classifier outputs from one slice's list. Entries of negative weight
  /// (padding of merged lists, never a real match) are dropped first. False, with vars all -1,
  /// when no main-library match is left.
  bool Compute(const std::vector<MatchSummary>& matches, PIDExtraVars& vars) const;

  /// Mean and extrapolation to the best match of `var` under `scheme` over `list`. The mean is
  /// not a number without weight; the fit is -1 with fewer than two matches.
  std::pair<double, double> AvgAndFit(const std::vector<MatchSummary>& list, WeightScheme scheme, MatchVar var) const;
  /// Positional factor of match i of list.
  double Positional(const std::vector<MatchSummary>& list, size_t i) const;

  /// The six classifier inputs: fPIDFit (useFit) or fPIDExp, fMeanYExp, fMeanQFracExp,
  /// fEnergyDiffExp, 2 totalGeV, fEnrichFracExp.
  static std::array<double, 6> Inputs(const PIDExtraVars& v, double totalGeV, bool useFit);

  double fNCScale = 1, fSigScale = 1, fEnrichScale = 1;

 private:
  struct Columns;
  /// AvgAndFit over a list's columns, and its mean alone (the fit left out).
  std::pair<double, double> AvgAndFit(Columns& cols, WeightScheme scheme, MatchVar var) const;
  double Mean(Columns& cols, WeightScheme scheme, MatchVar var) const;

  bool fPositional;
  double fExpLength, fExpPow;
  std::vector<double> fExpTable;
};

/// One identified slice with its truth, for the figures of the identification.
struct PIDRecord {
  double value = -1;    ///< the identification value (not a number counts as the lowest)
  bool isSig = false;   ///< charged-current electron neutrino from the muon-neutrino flux
  double weight = 1;    ///< oscillation weight of the truth
  bool isCC = false;
  double eReco = -1;    ///< fMeanMatchEExp
  double eTrue = 0;     ///< true visible energy
};

/// The identification's figures: weighted signal efficiency and background rejection at the cut
/// value >= cut that maximises s / sqrt(s + b), the weighted area under the ROC curve (ties count
/// one half), and the relative energy difference (eReco - eTrue) / eTrue of the charged-current
/// records with a finite eReco and eTrue > 0 (mean and RMS). Not a number where undefined (no
/// signal or background weight, no energy record).
struct PIDFigures {
  double cut, sigEff, bkgRej, fom, auc, eResMean, eResRMS;
  double sigWeight = 0, bkgWeight = 0;
  long nSig = 0, nBkg = 0, nEnergy = 0;
};
PIDFigures ComputeFigures(const std::vector<PIDRecord>& records);
/// The figures as the validation prints them (one line each).
std::string FiguresText(const PIDFigures& f);

/// One event of a validation sample: the value of its largest identified slice (-10 when no slice
/// was identified), its oscillation weight.
struct EventValue {
  double value = -10;
  double weight = 1;
};

/// The events' values, for the signal efficiency at a background rejection
/// (target::EfficiencyAtRejection: a NaN value never passes).
std::vector<double> Values(const std::vector<EventValue>& events);
/// The oscillation-weighted fraction of the events passing `cut` (target::PassesCut); NaN for a
/// NaN cut (no figure) or events without weight.
double WeightedEfficiency(const std::vector<EventValue>& events, double cut);

}  // namespace lem
