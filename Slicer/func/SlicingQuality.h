// Slicing quality against the truth, framework-free: per spill, the slice-by-interaction table
// of the back-tracking service (one row per slice, one entry per interaction) and the noise-hit
// counts; at the end, one printed block of completeness, purity, splitting and noise figures.
//
// Definitions: an interaction counts when it left at least MinVisibleGeV in the slices. Its best
// slice is the non-noise slice with the highest efficiency (ties: the earlier slice);
// completeness is that efficiency and purity that slice's purity for the interaction (both 0
// when no non-noise slice holds any of its energy). Well sliced: completeness >= 0.9 and purity
// >= 0.9. Split: a second non-noise slice holds >= 10% of its energy. Purity with noise counted:
// the best slice's hits holding energy of the interaction over all its hits, noise hits included
// (the energy purity cannot see noise hits: they carry no true energy). Ends in the noise slice:
// the noise slice holds more of the interaction's energy than any other slice.
//
// The physics targets (docs/slicing.md) are judged by the validations' shared rule
// (Utilities/func/TargetCheck.h): medians of completeness and of purity with noise counted
// >= 0.95, counted interactions that end in the noise slice <= 2 %.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "Utilities/func/TargetCheck.h"

namespace slicer {

/// One interaction as seen by one slice (the fields the quality figures need).
struct SliceTruthCell {
  double efficiency = 0;
  double purity = 0;
  double energySlice = 0;  ///< GeV
  double energyTotal = 0;  ///< GeV
  unsigned int hits = 0;   ///< hits of the slice holding energy of the interaction
};

struct SliceTruthRow {
  bool isNoise = false;
  std::vector<SliceTruthCell> cells;  ///< one per interaction, in truth-list order
  unsigned int hits = 0;              ///< all hits of the slice, noise hits included
};

/// The figures of one counted interaction.
struct InteractionQuality {
  double completeness = 0, purity = 0;
  double purityWithNoise = 0;  ///< 0 when its best slice's hit count is unknown (0)
  double noiseSliceGeV = 0;    ///< its energy in the noise slice
  double energyGeV = 0;        ///< its energy in all slices
  /// The noise slice holds more of its energy than its best slice.
  bool EndsInNoise() const { return noiseSliceGeV > completeness * energyGeV; }
};

struct SlicingQualityFigures {
  unsigned int spills = 0;
  unsigned int interactions = 0;
  double meanCompleteness = 0, medianCompleteness = 0;
  double meanPurity = 0, medianPurity = 0;
  double wellSliced = 0;          ///< fraction of interactions
  double split = 0;               ///< fraction of interactions
  double energyInNoiseSlice = 0;  ///< share of the interactions' energy
  double noiseHitsInNoiseSlice = 0;  ///< fraction of the noise hits
  double emptySlicesPerSpill = 0;    ///< non-noise slices without interaction energy, per spill
  double meanPurityWithNoise = 0, medianPurityWithNoise = 0;
  unsigned int lostToNoise = 0;      ///< interactions that end in the noise slice
  double lostToNoiseFraction = 0;
  /// Statistical errors (docs/validation.md); NaN without interactions.
  double medianCompletenessError = 0, medianPurityWithNoiseError = 0, lostToNoiseError = 0;
};

class SlicingQuality {
public:
  static constexpr double kMinVisibleGeV = 0.1;
  static constexpr double kGood = 0.9;
  static constexpr double kSplitShare = 0.1;
  static constexpr double kTargetCompleteness = 0.95, kTargetPurity = 0.95, kTargetLost = 0.02;

  /// One spill: its table, the noise hits of its hit collection and how many of them lie in the
  /// noise slice.
  void AddSpill(const std::vector<SliceTruthRow>& table, unsigned int noiseHits, unsigned int noiseHitsInNoiseSlice);

  /// The figures so far; all 0 without spills or interactions.
  SlicingQualityFigures Figures() const;

  /// Every counted interaction so far, in the order added.
  const std::vector<InteractionQuality>& Interactions() const { return fInteractions; }

  /// The block the validation job prints, headed by the slicer label.
  static std::string Format(const SlicingQualityFigures& f, const std::string& label);

  /// The three physics targets judged on the figures (median completeness, median purity with
  /// noise counted, fraction lost to the noise slice), each named after `label`.
  static std::vector<target::Verdict> JudgeTargets(const SlicingQualityFigures& f, const std::string& label);

private:
  unsigned int fSpills = 0;
  std::vector<InteractionQuality> fInteractions;
  unsigned int fWellSliced = 0, fSplit = 0;
  double fEnergyTotal = 0, fEnergyNoise = 0;
  unsigned long fNoiseHits = 0, fNoiseHitsInNoise = 0;
  unsigned long fEmptySlices = 0;
};

}  // namespace slicer
