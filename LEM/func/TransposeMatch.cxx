#include "LEM/func/TransposeMatch.h"

#include <cfloat>
#include <memory>
#include <ostream>

#include "LEM/func/MMap.h"

namespace lem {

namespace {

/// CalcEnergy of trial a (potential Va) against library event b mirrored by flips (bit 1: even
/// image planes, bit 0: odd ones; cell c -> 256 - c, a hit of cell 0 leaves the image), without
/// building the mirrored copy: the same terms as CalcEnergy(Va, a, b.Flipped(...)).
float CalcEnergyMirrored(const Potential& Va, const MatchableEvent& a, const MatchableEvent& b, int flips) {
  if (flips == 0) return CalcEnergy(Va, a, b);
  const float* v = Va.V.data();
  float e = a.selfEnergy + b.selfEnergy;
  const LiteHit* h = b.hits;
  for (unsigned k = 0, n = b.nhits; k < n; ++k) {
    unsigned idx = h[k].cellIdx;
    const unsigned plane = idx >> 8, cell = idx & 0xFF;
    if (flips & (plane % 2 == 0 ? 2 : 1)) {
      if (cell == 0) continue;
      idx = plane * 256 + (256 - cell);
    }
    e -= v[idx] * h[k].pecorr;
  }
  return e;
}

}  // namespace

TransposeTrial::TransposeTrial(const MatchableEvent& trial, int downsampleFactor)
    : full(trial), reduced(trial.Downsampled(downsampleFactor)) {
  auto Vs = std::make_unique<FlippedPotentials>();
  FillPotential(full, *Vs);
  for (int f = 0; f < 4; ++f) Vreduced[f] = Vs->V[f >> 1][f & 1].Downsampled(downsampleFactor);
  V = std::move(Vs->V[0][0]);
}

void FindBestHeads(const std::vector<TransposeTrial>& trials, const Library& lib, const HeadsTranspose& heads,
                   std::vector<int>& bestHead, std::vector<float>& bestE, std::ostream* log, bool useReduced) {
  heads.CheckAgainst(lib);
  const int N = int(trials.size()), nHeads = heads.NHeads();
  bestHead.assign(size_t(N), -1);
  bestE.assign(size_t(N), FLT_MAX);
  for (int i = 0; i < nHeads; ++i) {
    if (log && i % 100 == 0) *log << i / 100 << "/" << nHeads / 100 << std::endl;
    const int h = heads.HeadIdx(i);
    const MatchableEvent& full = lib.Event(h);
    const MatchableEvent& reduced = lib.DownsampledEvent(h);
    CheckRecordArrays(full);
    if (useReduced) CheckRecordArrays(reduced);
    for (int t = 0; t < N; ++t) {
      const TransposeTrial& tr = trials[size_t(t)];
      if (!(tr.full.selfEnergy > 0)) continue;  // no hits: nothing to normalise by, no best head
      for (int f = 0; f < 4; ++f) {
        if (useReduced && !(bestE[size_t(t)] > CalcEnergy(tr.Vreduced[f], tr.reduced, reduced))) continue;
        const float E = CalcEnergyMirrored(tr.V, tr.full, full, f);
        if (bestE[size_t(t)] > E) {
          bestHead[size_t(t)] = i;
          bestE[size_t(t)] = E;
        }
      }
    }
  }
}

std::vector<std::multiset<Match>> MatchTransposed(const std::vector<TransposeTrial>& trials, const Library& lib,
                                                  const HeadsTranspose& heads, const std::vector<int>& bestHead,
                                                  unsigned numMatches, std::ostream* log, bool useReduced) {
  heads.CheckAgainst(lib);  // with the checks at opening, every list below lies inside the table
  const int nHeads = heads.NHeads();
  std::vector<std::vector<int>> trialsOfHead(static_cast<size_t>(nHeads));
  for (size_t t = 0; t < trials.size(); ++t)
    if (bestHead[t] >= 0 && bestHead[t] < nHeads) trialsOfHead[size_t(bestHead[t])].push_back(int(t));

  std::vector<std::multiset<Match>> kept(trials.size());
  if (numMatches == 0) return kept;
  std::vector<ChargeTable> charges;
  charges.reserve(trials.size());
  for (const TransposeTrial& t : trials) charges.emplace_back(t.full);
  const int* seq = heads.pHeadSeqs();
  const int nEvents = int(lib.NEvents());
  std::vector<int> here;
  for (int k = 0; k < nEvents; ++k) {
    if (log && k % 10000 == 0) *log << k / 10000 << "/" << nEvents / 10000 << std::endl;
    const int n = *seq++;
    here.clear();
    for (int j = 0; j < n; ++j) {
      const int head = *seq++;
      if (head >= 0 && head < nHeads)
        for (int t : trialsOfHead[size_t(head)]) here.push_back(t);
    }
    if (here.empty()) continue;
    const MatchableEvent& ev = lib.Event(k);
    const MatchableEvent& reduced = lib.DownsampledEvent(k);
    CheckRecordArrays(ev);
    if (useReduced) CheckRecordArrays(reduced);
    for (int t : here) {
      const TransposeTrial& tr = trials[size_t(t)];
      std::multiset<Match>& best = kept[size_t(t)];
      float threshold = best.size() == numMatches ? float(best.rbegin()->energy) : FLT_MAX;
      for (int f = 0; f < 4; ++f) {
        if (useReduced && !(CalcEnergy(tr.Vreduced[f], tr.reduced, reduced) < threshold)) continue;
        const float E = CalcEnergyMirrored(tr.V, tr.full, ev, f);
        if (!(E < threshold)) continue;
        // The record and its charge fraction are those of the library event itself with the
        // mirror flags (FracChargeMatched mirrors it), as the general search makes them.
        Match m(E, &ev, f & 2, f & 1, -1);
        m.qfrac = FracChargeMatched(charges[size_t(t)], ev, m.flipEven, m.flipOdd);
        best.insert(m);
        if (best.size() > numMatches) {
          best.erase(std::prev(best.end()));
          threshold = float(best.rbegin()->energy);
        }
      }
    }
  }
  return kept;
}

}  // namespace lem
