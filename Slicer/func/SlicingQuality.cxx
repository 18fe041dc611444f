#include "Slicer/func/SlicingQuality.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace slicer {

namespace {
double Mean(const std::vector<double>& v)
{
  return v.empty() ? 0 : std::accumulate(v.begin(), v.end(), 0.0) / v.size();
}

double Median(std::vector<double> v)
{
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

double Ratio(double a, double b) { return b > 0 ? a / b : 0; }
}  // namespace

void SlicingQuality::AddSpill(const std::vector<SliceTruthRow>& table, unsigned int noiseHits,
                              unsigned int noiseHitsInNoiseSlice)
{
  ++fSpills;
  fNoiseHits += noiseHits;
  fNoiseHitsInNoise += noiseHitsInNoiseSlice;
  for (const SliceTruthRow& row : table) {
    if (row.isNoise) continue;
    const bool holdsEnergy = std::any_of(row.cells.begin(), row.cells.end(), [](const SliceTruthCell& c) { return c.energySlice > 0; });
    if (!holdsEnergy) ++fEmptySlices;
  }
  if (table.empty()) return;

  const size_t nInteractions = table.front().cells.size();
  for (size_t k = 0; k < nInteractions; ++k) {
    const double total = table.front().cells[k].energyTotal;
    if (total < kMinVisibleGeV) continue;
    int best = -1;
    for (size_t s = 0; s < table.size(); ++s) {
      if (table[s].isNoise) continue;
      const SliceTruthCell& c = table[s].cells[k];
      if (c.energySlice > 0 && (best < 0 || c.efficiency > table[best].cells[k].efficiency)) best = static_cast<int>(s);
    }
    InteractionQuality q;
    if (best >= 0) {
      const SliceTruthRow& row = table[best];
      q.completeness = row.cells[k].efficiency;
      q.purity = row.cells[k].purity;
      q.purityWithNoise = Ratio(row.cells[k].hits, row.hits);
    }
    if (q.completeness >= kGood && q.purity >= kGood) ++fWellSliced;
    bool split = false;
    for (size_t s = 0; s < table.size(); ++s)
      if (!table[s].isNoise && static_cast<int>(s) != best && table[s].cells[k].efficiency >= kSplitShare) split = true;
    if (split) ++fSplit;
    q.energyGeV = total;
    fEnergyTotal += total;
    for (const SliceTruthRow& row : table)
      if (row.isNoise) q.noiseSliceGeV += row.cells[k].energySlice;
    fEnergyNoise += q.noiseSliceGeV;
    fInteractions.push_back(q);
  }
}

SlicingQualityFigures SlicingQuality::Figures() const
{
  std::vector<double> completeness, purity, purityWithNoise;
  unsigned int lost = 0;
  for (const InteractionQuality& q : fInteractions) {
    completeness.push_back(q.completeness);
    purity.push_back(q.purity);
    purityWithNoise.push_back(q.purityWithNoise);
    if (q.EndsInNoise()) ++lost;
  }
  SlicingQualityFigures f;
  f.spills = fSpills;
  f.interactions = fInteractions.size();
  f.meanCompleteness = Mean(completeness);
  f.medianCompleteness = Median(completeness);
  f.meanPurity = Mean(purity);
  f.medianPurity = Median(purity);
  f.meanPurityWithNoise = Mean(purityWithNoise);
  f.medianPurityWithNoise = Median(purityWithNoise);
  f.wellSliced = Ratio(fWellSliced, f.interactions);
  f.split = Ratio(fSplit, f.interactions);
  f.energyInNoiseSlice = Ratio(fEnergyNoise, fEnergyTotal);
  f.noiseHitsInNoiseSlice = Ratio(fNoiseHitsInNoise, fNoiseHits);
  f.emptySlicesPerSpill = Ratio(fEmptySlices, fSpills);
  f.lostToNoise = lost;
  f.lostToNoiseFraction = Ratio(lost, f.interactions);
  f.medianCompletenessError = target::MedianError(completeness);
  f.medianPurityWithNoiseError = target::MedianError(purityWithNoise);
  f.lostToNoiseError = target::EfficiencyError(lost, f.interactions);
  return f;
}

std::vector<target::Verdict> SlicingQuality::JudgeTargets(const SlicingQualityFigures& f, const std::string& label)
{
  // Without interactions there is no figure: every target is missed (NaN), whatever its side.
  const bool none = f.interactions == 0;
  const auto figure = [none](double x) { return none ? std::nan("") : x; };
  return {
      target::Judge("slicing (" + label + ") median completeness", figure(f.medianCompleteness),
                    f.medianCompletenessError, ">=", kTargetCompleteness),
      target::Judge("slicing (" + label + ") median purity, noise hits counted", figure(f.medianPurityWithNoise),
                    f.medianPurityWithNoiseError, ">=", kTargetPurity),
      target::Judge("slicing (" + label + ") interactions ending in the noise slice",
                    figure(f.lostToNoiseFraction), f.lostToNoiseError, "<=", kTargetLost),
  };
}

std::string SlicingQuality::Format(const SlicingQualityFigures& f, const std::string& label)
{
  char buf[1024];
  std::snprintf(buf, sizeof buf,
                "Slicing quality (%s): %u spills, %u interactions\n"
                "  completeness                       mean %.3f  median %.3f\n"
                "  purity                             mean %.3f  median %.3f\n"
                "  well sliced (both >= 0.9)          %.3f\n"
                "  split (second slice >= 10%%)        %.3f\n"
                "  interaction energy in noise slice  %.3f\n"
                "  noise hits in the noise slice      %.3f\n"
                "  interaction-free slices per spill  %.3f\n"
                "  purity, noise hits counted         mean %.3f  median %.3f\n"
                "  ending in the noise slice          %.3f (%u)\n",
                label.c_str(), f.spills, f.interactions, f.meanCompleteness, f.medianCompleteness, f.meanPurity,
                f.medianPurity, f.wellSliced, f.split, f.energyInNoiseSlice, f.noiseHitsInNoiseSlice, f.emptySlicesPerSpill,
                f.meanPurityWithNoise, f.medianPurityWithNoise, f.lostToNoiseFraction, f.lostToNoise);
  return buf;
}

}  // namespace slicer
