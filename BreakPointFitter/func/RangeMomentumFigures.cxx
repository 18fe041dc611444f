#include "BreakPointFitter/func/RangeMomentumFigures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace bpfit {

namespace {
// Linear-interpolated quantile of sorted values.
double Quantile(const std::vector<double>& v, double q)
{
  const double pos = q * (v.size() - 1);
  const size_t i = static_cast<size_t>(pos);
  if (i + 1 >= v.size()) return v.back();
  return v[i] + (pos - i) * (v[i + 1] - v[i]);
}
}  // namespace

RangeMomentumFigures::RangeMomentumFigures(std::vector<double> edges) : fEdges(std::move(edges))
{
  if (fEdges.size() < 2 || !std::is_sorted(fEdges.begin(), fEdges.end()))
    throw std::invalid_argument("RangeMomentumFigures: need at least two ascending bin edges");
  fRel.resize(fEdges.size() - 1);
}

void RangeMomentumFigures::AddStopping(double pTrue, double pRange)
{
  if (!(pTrue > 0) || !std::isfinite(pRange)) return;
  for (size_t b = 0; b + 1 < fEdges.size(); ++b)
    if (pTrue >= fEdges[b] && pTrue < fEdges[b + 1]) fRel[b].push_back((pRange - pTrue) / pTrue);
}

void RangeMomentumFigures::AddExiting(double pTrue, double pRange)
{
  if (!(pTrue > 0) || !std::isfinite(pRange)) return;
  ++fNExit;
  if (pRange < pTrue) ++fNExitBelow;
}

std::vector<RangeMomentumFigures::Bin> RangeMomentumFigures::StoppingBins() const
{
  std::vector<Bin> bins;
  for (size_t b = 0; b < fRel.size(); ++b) {
    Bin bin;
    bin.pLow = fEdges[b];
    bin.pHigh = fEdges[b + 1];
    std::vector<double> v = fRel[b];
    bin.n = v.size();
    if (!v.empty()) {
      std::sort(v.begin(), v.end());
      bin.bias = Quantile(v, 0.5);
      bin.halfWidth68 = 0.5 * (Quantile(v, 0.84) - Quantile(v, 0.16));
    }
    bins.push_back(bin);
  }
  return bins;
}

double RangeMomentumFigures::ExitingBelowTrue() const
{
  return fNExit == 0 ? 0 : double(fNExitBelow) / fNExit;
}

std::string RangeMomentumFigures::Format(unsigned nTracks, unsigned nMatched) const
{
  std::string out = "==================== range momentum ====================\n";
  char line[200];
  std::snprintf(line, sizeof line, "tracks %u, matched to a true muon %u\n", nTracks, nMatched);
  out += line;
  for (const Bin& b : StoppingBins()) {
    std::snprintf(line, sizeof line, "stopping p_true %.1f-%.1f GeV/c: n %u bias %+.4f width68 %.4f\n", b.pLow,
                  b.pHigh, b.n, b.bias, b.halfWidth68);
    out += line;
  }
  std::snprintf(line, sizeof line, "exiting: n %u, p_range < p_true fraction %.3f\n", fNExit, ExitingBelowTrue());
  out += line;
  out += "========================================================\n";
  return out;
}

}  // namespace bpfit
