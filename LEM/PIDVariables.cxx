/*
 * Turns one slice's list of library matches into the variables of the matching identification, and
 * sums up many identified slices as performance figures. SetScales derives three factors from the
 * library totals; they stay 1 until it runs, and Compute multiplies them into its own copies of
 * the match weights. Compute splits main from enriched matches, then takes weighted means and
 * straight-line fits through Columns, a cache per list. Several results read the first entry as
 * the best match and the last as the worst, so main matches must arrive in ascending potential.
 * ComputeFigures and WeightedEfficiency work separately, on finished identification values.
 */
#include "LEM/PIDVariables.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <tuple>

#include "LEM/func/FindMatches.h"
#include "Utilities/func/MathUtil.h"
#include "Utilities/func/TargetCheck.h"

namespace lem {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Zero total weight gives NaN, so a mean without weight cannot be mistaken for a real 0.
double Ratio(double num, double den) { return den != 0 ? num / den : kNaN; }

bool AnyPhoton(const MatchSummary& m) { return m.photL0 > 0 || m.photL1 > 0 || m.photE0 > 0 || m.photE1 > 0; }

// The absolute value admits antineutrinos (-14) too, and ccnc 0 leaves out neutral-current
// matches.
bool IsNumu(const MatchSummary& m) { return m.ccnc == 0 && std::abs(m.pdg) == 14; }

// Conditions become 0 or 1, so their weighted mean is a fraction of the whole list's weight.
// kSigFrac50, for example, still has background and high-y signal in its denominator; restricting
// the denominator is the job of a WeightScheme.
double Value(const MatchSummary& m, MatchVar v) {
  switch (v) {
    case kSigFrac: return m.isSig;
    case kBkgFrac: return !m.isSig;
    case kNumuFrac: return IsNumu(m);
    case kY: return m.y;
    case kQFrac: return m.qFrac;
    case kSigFrac50: return m.isSig && double(m.y) < 0.5;
    case kSigFrac90: return m.isSig && double(m.y) < 0.9;
    case kL0: return m.photL0;
    case kL1: return m.photL1;
    case kTrueEVis: return m.trueEVis;
    case kQESigFrac: return m.isSig && m.mode == 0;
    case kResSigFrac: return m.isSig && m.mode == 1;
    case kDISSigFrac: return m.isSig && m.mode == 2;
    case kQENCFrac: return m.ccnc == 1 && m.mode == 0;
    case kResNCFrac: return m.ccnc == 1 && m.mode == 1;
    case kDISNCFrac: return m.ccnc == 1 && m.mode == 2;
    case kQENumuFrac: return IsNumu(m) && m.mode == 0;
    case kResNumuFrac: return IsNumu(m) && m.mode == 1;
    case kDISNumuFrac: return IsNumu(m) && m.mode == 2;
  }
  // Reached only for a value outside the enumerators, all of which return above.
  return 0;
}

// The positional factor e matters only to the three Exp schemes; callers may pass 0 for the
// others. A weight of 0 takes a match out of numerator and denominator alike. kUnweighted and
// kPi0Only ignore the match's own weight.
double Weight(const MatchSummary& m, WeightScheme s, double e) {
  const double w = m.weight;
  switch (s) {
    case kUnweighted: return 1;
    case kSimple: return w;
    case kExp: return w * e;
    case kSigOnly: return m.isSig ? w : 0;
    case kSigOnlyExp: return m.isSig ? w * e : 0;
    case kBkgOnly: return m.isSig ? 0 : w;
    case kBkgOnlyExp: return m.isSig ? 0 : w * e;
    case kSig50Only: return m.isSig && double(m.y) <= 0.5 ? w : 0;
    case kSig90Only: return m.isSig && double(m.y) <= 0.9 ? w : 0;
    case kPi0Only: return AnyPhoton(m) ? 1 : 0;
  }
  return 0;
}

// Mean squared residual of the line through intercept c with the weighted least-squares slope.
double Chi(const std::vector<MatchSummary>& l, const std::vector<double>& w, double c) {
  // With the intercept fixed at c, minimising the sum of w (y - c - m x)^2 gives m = sum(w x (y -
  // c)) / sum(w x^2). Potentials 1 (signal) and 2 (background) with weights 1 and c = 0 give m =
  // 1/5, residuals 0.8 and -0.4, and a result of 0.8 / 2 = 0.4.
  double num = 0, den = 0, sw = 0;
  for (size_t i = 0; i < l.size(); ++i) {
    const double x = l[i].potential, y = l[i].isSig;
    num += w[i] * x * (y - c);
    den += w[i] * x * x;
    sw += w[i];
  }
  // den is 0 when each match has zero potential or zero weight; a flat line then stands in for the
  // undefined slope.
  const double m = den != 0 ? num / den : 0;
  double chi = 0;
  for (size_t i = 0; i < l.size(); ++i) chi += w[i] * util::sqr(l[i].isSig - m * l[i].potential - c);
  return Ratio(chi, sw);
}

}  // namespace

PIDCalculator::PIDCalculator(bool positional, double expLength, double expPow)
    : fPositional(positional), fExpLength(expLength), fExpPow(expPow), fExpTable(kMaxNumMatches) {
  // Tabulated once because the factor depends on the list position alone. Positional repeats this
  // formula for positions past the table, so the two must stay the same.
  for (unsigned i = 0; i < kMaxNumMatches; ++i) fExpTable[i] = std::exp(-std::pow(i / fExpLength, fExpPow));
}

std::string PIDCalculator::SetScales(const LibrarySummary& s) {
  std::ostringstream warn;
  const auto scale = [&](double num, double den, const char* name) {
    if (den != 0) return num / den;
    warn << name << " has a zero denominator (the library has no such events): 1 used. ";
    return 1.;
  };
  // With 300 true and 100 swapped neutral-current events the factor is 300 / 400 = 0.75, so that
  // 400 events of unit weight count as 300.
  fNCScale = scale(double(s.nTrueNC), double(s.nTrueNC) + double(s.nSwapNC), "fNCScale");
  // Brings the signal total up or down to the background total without its swapped events: 1000
  // background, 100 of them swapped, against 300 signal gives 900 / 300 = 3. The enriched factor
  // uses the same numerator.
  fSigScale = scale(s.totBkg - s.nSwapNC, s.totSig, "fSigScale");
  fEnrichScale = scale(s.totBkg - s.nSwapNC, s.totEnrich, "fEnrichScale");
  return warn.str();
}

// Prints with the current factors, so SetScales has to run first for them to differ from 1.
std::string PIDCalculator::ReweightedLine(const LibrarySummary& s) const {
  std::ostringstream os;
  os << "Reweighted to sig, bkg, enrich = " << s.totSig * fSigScale << ", "
     << s.totBkg + s.nTrueNC * (fNCScale - 1) - s.nSwapNC << ", " << s.totEnrich * fEnrichScale;
  return os.str();
}

// In positional mode the list is not read at all; otherwise i must be a valid index and the last
// entry sets the scale.
double PIDCalculator::Positional(const std::vector<MatchSummary>& list, size_t i) const {
  if (fPositional) return i < fExpTable.size() ? fExpTable[i] : std::exp(-std::pow(i / fExpLength, fExpPow));
  // A list whose last potential is 0 holds only potentials 0: scale 1 instead of 0/0.
  const double pmax = list.empty() || !(list.back().potential > 0) ? 1 : list.back().potential;
  // Dividing by pmax makes the falloff relative to the list's own range: potential 5 with pmax 10,
  // length 0.5 and power 1 gives exp(-1), about 0.37.
  return std::exp(-std::pow(list[i].potential / (fExpLength * pmax), fExpPow));
}

namespace {
/// Whether the scheme's weight takes the positional factor.
bool TakesPositional(WeightScheme s) { return s == kExp || s == kSigOnlyExp || s == kBkgOnlyExp; }
}  // namespace

/// A list's potentials, weights per scheme and values per variable, each made once when first
/// asked for: the forty means and fits of one slice read plain arrays instead of the matches.
struct PIDCalculator::Columns {
  // Keeps references only: the calculator and the list must outlive this object, and the list must
  // not change once a column has been read, since columns are not refreshed.
  Columns(const PIDCalculator& c, const std::vector<MatchSummary>& l) : calc(c), list(l) {}
  const std::vector<double>& X() {
    if (x.size() != list.size())
      for (const MatchSummary& m : list) x.push_back(m.potential);
    return x;
  }
  // The returned reference stays valid while other columns are filled, because the columns sit in
  // a fixed array. Mean relies on this when it holds a weight and a value column together.
  const std::vector<double>& W(WeightScheme s) {
    std::vector<double>& col = w[s];
    if (!hasW[s]) {
      const bool positional = TakesPositional(s);
      // The positional factors are shared by the three schemes that take them, so the exponentials
      // are computed at most once per list.
      if (positional && e.size() != list.size())
        for (size_t i = 0; i < list.size(); ++i) e.push_back(calc.Positional(list, i));
      for (size_t i = 0; i < list.size(); ++i) col.push_back(Weight(list[i], s, positional ? e[i] : 0));
      hasW[s] = true;
    }
    return col;
  }
  const std::vector<double>& Y(MatchVar v) {
    std::vector<double>& col = y[v];
    if (!hasY[v]) {
      for (const MatchSummary& m : list) col.push_back(Value(m, v));
      hasY[v] = true;
    }
    return col;
  }
  const PIDCalculator& calc;
  const std::vector<MatchSummary>& list;
  // The array sizes rely on kPi0Only and kDISNumuFrac being the last enumerators; one added after
  // them would index past the end unless the sizes follow.
  std::vector<double> x, e, w[kPi0Only + 1], y[kDISNumuFrac + 1];
  bool hasW[kPi0Only + 1] = {}, hasY[kDISNumuFrac + 1] = {};
};

// Weights 1 and 3 with values 1 and 0 give 1 / 4 = 0.25. An empty list or zero total weight gives
// NaN through Ratio.
double PIDCalculator::Mean(Columns& cols, WeightScheme scheme, MatchVar var) const {
  const std::vector<double>& w = cols.W(scheme);
  const std::vector<double>& y = cols.Y(var);
  double sw = 0, swy = 0;
  for (size_t i = 0; i < w.size(); ++i) {
    sw += w[i];
    swy += w[i] * y[i];
  }
  return Ratio(swy, sw);
}

std::pair<double, double> PIDCalculator::AvgAndFit(Columns& cols, WeightScheme scheme, MatchVar var) const {
  const double mean = Mean(cols, scheme, var);
  double fit = -1;
  if (cols.list.size() > 1) {
    const std::vector<double>& x = cols.X();
    double m = 0, c = 0;
    if (scheme == kUnweighted)
      util::LinFitUnweighted(x, cols.Y(var), m, c);
    else
      util::LinFit(x, cols.Y(var), cols.W(scheme), m, c);
    // The line is evaluated at the first match's potential, not at 0. The result is not confined
    // to the range of the values: slope -0.5 and intercept 1.6 give 1.1 at potential 1, even for a
    // fraction.
    fit = m * x[0] + c;
  }
  return {mean, fit};
}

std::pair<double, double> PIDCalculator::AvgAndFit(const std::vector<MatchSummary>& list, WeightScheme scheme,
                                                   MatchVar var) const {
  Columns cols(*this, list);
  return AvgAndFit(cols, scheme, var);
}

bool PIDCalculator::Compute(const std::vector<MatchSummary>& matches, PIDExtraVars& v) const {
  // Resetting first means an early return leaves the defaults and nothing from an earlier slice.
  v = PIDExtraVars();
  std::vector<MatchSummary> main, enriched;
  for (const MatchSummary& m : matches) {
    // Written as a negation so that a NaN weight is dropped along with the negative ones.
    if (!(m.weight >= 0)) continue;
    (m.enrich ? enriched : main).push_back(m);
  }
  if (main.empty()) return false;
  // Scaling must come before the sums below and before any Columns is built, since both take the
  // weights as they then stand. The caller's list is untouched. A match that is both signal and
  // ccnc 1 takes both factors.
  for (MatchSummary& m : main) {
    if (m.isSig) m.weight = float(m.weight * fSigScale);
    if (m.ccnc == 1) m.weight = float(m.weight * fNCScale);
  }
  for (MatchSummary& m : enriched) m.weight = float(m.weight * fEnrichScale);

  // Energy summaries of the main list.
  double sa = 0, ssa = 0, sb = 0, ssb = 0, sc = 0, ssc = 0;
  double sigW = 0, sigWE = 0, sigPW = 0, sigPWE = 0, bkgW = 0, bkgWE = 0, bkgPW = 0, bkgPWE = 0;
  std::vector<double> w(main.size()), we(main.size());
  for (size_t i = 0; i < main.size(); ++i) {
    const MatchSummary& m = main[i];
    const double p = m.potential, e = Positional(main, i), s = m.isSig ? 1 : -1;
    w[i] = m.weight;
    we[i] = m.weight * e;
    // Three ways to favour small potentials; the small constant keeps the first finite at
    // potential 0. Signal counts +1 and background -1, so signal at 0 and background at 1 with
    // unit weights give (1 - 0.5) / 1.5 = 0.33 for the 1 / (1 + p) form.
    const double a = w[i] / (p + 0.00001), b = w[i] * std::exp(-p), c = w[i] / (1 + p);
    sa += a, ssa += s * a, sb += b, ssb += s * b, sc += c, ssc += s * c;
    if (m.isSig)
      sigW += w[i], sigWE += we[i], sigPW += p * w[i], sigPWE += p * we[i];
    else
      bkgW += w[i], bkgWE += we[i], bkgPW += p * w[i], bkgPWE += p * we[i];
  }
  v.fAvgInvE = Ratio(ssa, sa);
  v.fAvgExpE = Ratio(ssb, sb);
  v.fAvgSigE = Ratio(ssc, sc);
  // A class without weight contributes a mean of 0, so the difference is then just the other
  // class's mean, with its sign.
  const auto meanP = [](double spw, double sw) { return sw != 0 ? spw / sw : 0; };
  v.fEnergyDiff = meanP(sigPW, sigW) - meanP(bkgPW, bkgW);
  v.fEnergyDiffExp = meanP(sigPWE, sigWE) - meanP(bkgPWE, bkgWE);
  // Takes the first match of the wanted kind in list order, which is the best one only in an
  // ascending list; 2 is the result when there is none.
  const auto first = [](const std::vector<MatchSummary>& l, bool sig) {
    for (const MatchSummary& m : l)
      if (m.isSig == sig) return double(m.potential);
    return 2.;
  };
  v.fBestSigPotential = first(main, true);
  v.fBestBkgPotential = first(main, false);
  if (main.size() > 1) {
    // The line starts at 0 (background) or 1 (signal) at zero potential; the smaller residual
    // shows which start suits the list better.
    v.fChiBkg = Chi(main, w, 0);
    v.fChiSig = Chi(main, w, 1);
    v.fChiBkgExp = Chi(main, we, 0);
    v.fChiSigExp = Chi(main, we, 1);
  } else {
    v.fChiBkg = v.fChiSig = v.fChiBkgExp = v.fChiSigExp = 0;
  }

  // From here on main must stay as it is, because mainCols refers to it until the end of the
  // method.
  Columns mainCols(*this, main);
  const auto mean = [&](Columns& l, WeightScheme s, MatchVar x) { return Mean(l, s, x); };
  const auto fit = [&](Columns& l, WeightScheme s, MatchVar x) { return AvgAndFit(l, s, x).second; };
  std::tie(std::ignore, v.fPIDFit) = AvgAndFit(mainCols, kSimple, kSigFrac);
  v.fPIDFitUnweight = fit(mainCols, kUnweighted, kSigFrac);
  std::tie(v.fPIDExp, v.fPIDExpFit) = AvgAndFit(mainCols, kExp, kSigFrac);
  std::tie(v.fMeanY, v.fMeanYFit) = AvgAndFit(mainCols, kSimple, kY);
  v.fMeanYExp = mean(mainCols, kExp, kY);
  std::tie(v.fMeanYSig, v.fMeanYSigFit) = AvgAndFit(mainCols, kSigOnly, kY);
  v.fMeanYSigExp = mean(mainCols, kSigOnlyExp, kY);
  std::tie(v.fMeanQFrac, v.fMeanQFracFit) = AvgAndFit(mainCols, kSimple, kQFrac);
  v.fMeanQFracExp = mean(mainCols, kExp, kQFrac);
  std::tie(v.fMeanQFracSig, v.fMeanQFracSigFit) = AvgAndFit(mainCols, kSigOnly, kQFrac);
  v.fMeanQFracSigExp = mean(mainCols, kSigOnlyExp, kQFrac);
  std::tie(v.fMeanQFracBkg, v.fMeanQFracBkgFit) = AvgAndFit(mainCols, kBkgOnly, kQFrac);
  v.fMeanQFracBkgExp = mean(mainCols, kBkgOnlyExp, kQFrac);
  v.fMeanMatchEExp = mean(mainCols, kExp, kTrueEVis);
  v.fQESigFracExp = mean(mainCols, kExp, kQESigFrac);
  v.fResSigFracExp = mean(mainCols, kExp, kResSigFrac);
  v.fDISSigFracExp = mean(mainCols, kExp, kDISSigFrac);
  v.fQENCFracExp = mean(mainCols, kExp, kQENCFrac);
  v.fResNCFracExp = mean(mainCols, kExp, kResNCFrac);
  v.fDISNCFracExp = mean(mainCols, kExp, kDISNCFrac);
  v.fQENumuFracExp = mean(mainCols, kExp, kQENumuFrac);
  v.fResNumuFracExp = mean(mainCols, kExp, kResNumuFrac);
  v.fDISNumuFracExp = mean(mainCols, kExp, kDISNumuFrac);

  // The enriched list competes with the main list's signal matches for its n places.
  const size_t n = enriched.size();
  for (const MatchSummary& m : main)
    if (m.isSig) enriched.push_back(m);
  std::stable_sort(enriched.begin(), enriched.end());
  enriched.resize(n);
  v.fBestEnrichPotential = first(enriched, false);
  Columns enrichedCols(*this, enriched);
  std::tie(v.fEnrichFrac, v.fEnrichFracFit) = AvgAndFit(enrichedCols, kSimple, kBkgFrac);
  v.fEnrichFracExp = mean(enrichedCols, kExp, kBkgFrac);
  std::tie(v.fEnrichQFrac, v.fEnrichQFracFit) = AvgAndFit(enrichedCols, kBkgOnly, kQFrac);
  v.fEnrichQFracExp = mean(enrichedCols, kBkgOnlyExp, kQFrac);
  v.fMeanL0Fit = fit(enrichedCols, kSimple, kL0);
  v.fMeanL1Fit = fit(enrichedCols, kSimple, kL1);
  v.fMeanL0PiOnlyFit = fit(enrichedCols, kPi0Only, kL0);
  v.fMeanL1PiOnlyFit = fit(enrichedCols, kPi0Only, kL1);
  v.fMeanL0Exp = v.fMeanL0PiOnlyExp = mean(enrichedCols, kExp, kL0);
  v.fMeanL1Exp = v.fMeanL1PiOnlyExp = mean(enrichedCols, kExp, kL1);

  v.fPIDFracNumuFit = fit(mainCols, kSimple, kNumuFrac);
  v.fPIDy50Fit = fit(mainCols, kSimple, kSigFrac50);
  v.fPIDy90Fit = fit(mainCols, kSimple, kSigFrac90);
  // Here the cut on y is in the weight, so the averages run over the selected signal matches
  // alone, unlike the two fractions before.
  v.fMeanQFracSigY50Fit = fit(mainCols, kSig50Only, kQFrac);
  v.fMeanQFracSigY90Fit = fit(mainCols, kSig90Only, kQFrac);
  v.fMeanYSigY50Fit = fit(mainCols, kSig50Only, kY);
  v.fMeanYSigY90Fit = fit(mainCols, kSig90Only, kY);
  return true;
}

std::array<double, 6> PIDCalculator::Inputs(const PIDExtraVars& v, double totalGeV, bool useFit) {
  return {useFit ? v.fPIDFit : v.fPIDExp, v.fMeanYExp, v.fMeanQFracExp, v.fEnergyDiffExp, 2 * totalGeV,
          v.fEnrichFracExp};
}

PIDFigures ComputeFigures(const std::vector<PIDRecord>& records) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  PIDFigures f{nan, nan, nan, nan, nan, nan, nan};
  // Value groups in descending order; not a number ranks below everything.
  std::vector<std::pair<double, const PIDRecord*>> sorted;
  for (const PIDRecord& r : records) {
    // NaN would break the strict ordering std::sort needs, so it is mapped to minus infinity.
    sorted.emplace_back(std::isnan(r.value) ? -std::numeric_limits<double>::infinity() : r.value, &r);
    (r.isSig ? f.nSig : f.nBkg)++;
    (r.isSig ? f.sigWeight : f.bkgWeight) += r.weight;
  }
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  if (f.sigWeight > 0 && f.bkgWeight > 0) {
    double s = 0, b = 0, area = 0, bestFom = -1;
    // Equal values form one group, since no cut can separate them. Signal at 0.9 and a signal and
    // a background at 0.5, all of weight 1, give area 1 * 1 + 0.5 = 1.5 and a ROC area of 1.5 / 2
    // = 0.75.
    for (size_t i = 0; i < sorted.size();) {
      double gs = 0, gb = 0;
      size_t j = i;
      for (; j < sorted.size() && sorted[j].first == sorted[i].first; ++j)
        (sorted[j].second->isSig ? gs : gb) += sorted[j].second->weight;
      // Signal of this group beats the background of every lower group, ties half.
      area += gb * s + 0.5 * gb * gs;
      // Added only after the area step, which needs the signal strictly above this group.
      s += gs;
      b += gb;
      // The strict comparison keeps the higher cut when two are equally good. In the example above
      // s / sqrt(s + b) is 1 at 0.9 and 2 / sqrt(3) = 1.15 at 0.5, so the cut is 0.5.
      if (s + b > 0 && s / std::sqrt(s + b) > bestFom) {
        bestFom = s / std::sqrt(s + b);
        f.cut = sorted[i].first;
        f.sigEff = s / f.sigWeight;
        f.bkgRej = 1 - b / f.bkgWeight;
      }
      i = j;
    }
    f.fom = bestFom;
    f.auc = area / (f.sigWeight * f.bkgWeight);
  }
  double sum = 0, sum2 = 0;
  for (const PIDRecord& r : records) {
    if (!r.isCC || !std::isfinite(r.eReco) || !(r.eTrue > 0)) continue;
    const double d = (r.eReco - r.eTrue) / r.eTrue;
    sum += d;
    sum2 += d * d;
    ++f.nEnergy;
  }
  if (f.nEnergy > 0) {
    f.eResMean = sum / double(f.nEnergy);
    // This is the spread about the mean: differences 0.1 and 0.3 give sqrt(0.05 - 0.04) = 0.1.
    // Rounding can push the variance slightly below 0, hence the floor.
    f.eResRMS = std::sqrt(std::max(0., sum2 / double(f.nEnergy) - f.eResMean * f.eResMean));
  }
  return f;
}

std::string FiguresText(const PIDFigures& f) {
  std::ostringstream os;
  os << "Matching identification: " << f.nSig << " signal (weight " << f.sigWeight << "), " << f.nBkg
     << " background (weight " << f.bkgWeight << ") slices\n"
     << "  best cut value >= " << f.cut << ": signal efficiency " << f.sigEff << ", background rejection " << f.bkgRej
     << ", s/sqrt(s+b) " << f.fom << "\n"
     << "  ROC area " << f.auc << "\n"
     << "  energy fMeanMatchEExp vs true visible (" << f.nEnergy << " CC slices): mean (reco-true)/true " << f.eResMean
     << ", RMS " << f.eResRMS << "\n";
  return os.str();
}

std::vector<double> Values(const std::vector<EventValue>& events) {
  std::vector<double> v;
  v.reserve(events.size());
  for (const EventValue& e : events) v.push_back(e.value);
  return v;
}

// Events without an identified slice stay in the denominator and so lower the efficiency. Weights
// 1 and 3 with only the second passing give 0.75.
double WeightedEfficiency(const std::vector<EventValue>& events, double cut) {
  double w = 0, wPass = 0;
  for (const EventValue& e : events) {
    w += e.weight;
    if (target::PassesCut(e.value, cut)) wPass += e.weight;
  }
  return std::isnan(cut) || !(w > 0) ? std::numeric_limits<double>::quiet_NaN() : wPass / w;
}

}  // namespace lem
