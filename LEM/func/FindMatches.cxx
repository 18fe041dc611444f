#include "LEM/func/FindMatches.h"

#include <algorithm>
#include <memory>

#include "LEM/func/MMap.h"
#include "Utilities/func/Assert.h"

#include "TVector3.h"
#include "cetlib_except/exception.h"

namespace lem {

Match::Match(float E, const MatchableEvent* e, bool fe, bool fo, int seq)
    : energy(E), evt(e), flipEven(fe), flipOdd(fo), headSeqNo(seq) {}

TVector3 Match::MaybeFlip(const TVector3& v) const { return v; }

void SortedMatchList::emplace(double E, const MatchableEvent* evt, bool flipEven, bool flipOdd, unsigned headSeqNo) {
  if (E >= fTarget) return;
  insert(Match(float(E), evt, flipEven, flipOdd, int(headSeqNo)));
  if (size() > fNumMatches) {
    erase(std::prev(end()));
    fTarget = std::prev(end())->energy;
  }
}

std::vector<Match> PackageMatches(const std::multiset<Match>& matches, const MatchableEvent& trial) {
  // A trial without hits has no self energy to normalise by (every energy would be infinite):
  // it matches nothing, and the identification gives it the record of no match.
  if (!(trial.selfEnergy > 0)) return {};
  std::vector<Match> out;
  out.reserve(matches.size());
  const ChargeTable q(trial);
  for (const Match& m : matches) {
    out.push_back(m);
    out.back().qfrac = FracChargeMatched(q, *m.evt, m.flipEven, m.flipOdd);
    out.back().energy = m.energy / trial.selfEnergy;
  }
  return out;
}

namespace {
/// The library index of child j of head h, refused when it is not below libSize.
int CheckedChild(const Heads& heads, int h, int j, unsigned libSize) {
  const int i = heads.ChildIdxFor(h, j);
  if (i < 0 || unsigned(i) >= libSize)
    throw cet::exception("LEM") << heads.WhereIs(h, j) << ": child index " << i << " not below the library's "
                                << libSize << " events";
  return i;
}
}  // namespace

std::vector<Match> FindMatches(const MatchableEvent& trial, unsigned libSize, const MatchableEvent* lib,
                               const MatchableEvent* libDownsample, int factor, const std::multiset<float>& alreadyInput,
                               unsigned numMatches, int enrich, const Heads* heads, int headIdx, bool flipHeadEven,
                               bool flipHeadOdd, bool useDownsample) {
  std::multiset<double> energies;
  double target = 3.4028234663852886e38;
  for (float e : alreadyInput) energies.insert(double(e) * trial.selfEnergy);
  while (energies.size() > numMatches) {
    energies.erase(std::prev(energies.end()));
    target = *std::prev(energies.end());
  }
  ONYX_ASSERT(!heads || headIdx >= 0);

  auto Vs = std::make_unique<FlippedPotentials>();
  FillPotential(trial, *Vs);
  std::unique_ptr<FlippedPotentials> Vdown;
  Potential VdownMax;  // the largest of the four coarse potentials: one bound for all mirrors
  if (useDownsample) {
    Vdown = std::make_unique<FlippedPotentials>();
    for (int fe = 0; fe < 2; ++fe)
      for (int fo = 0; fo < 2; ++fo) {
        Vdown->V[fe][fo] = Vs->V[fe][fo].Downsampled(factor);
        for (size_t k = 0; k < VdownMax.V.size(); ++k) VdownMax.V[k] = std::max(VdownMax.V[k], Vdown->V[fe][fo].V[k]);
      }
  }

  std::multiset<Match> matches;
  const unsigned n = heads ? unsigned(heads->HeadSeqsLen()) : libSize;
  for (unsigned j = 0; j < n; ++j) {
    const unsigned i = heads ? unsigned(CheckedChild(*heads, headIdx, int(j), libSize)) : j;
    const MatchableEvent& ev = lib[i];
    if (enrich != 2 && Enriched(ev) != (enrich != 0)) continue;
    if ((useDownsample ? libDownsample[i].weight : ev.weight) == 0) continue;
    CheckRecordArrays(ev);
    if (useDownsample) {
      CheckRecordArrays(libDownsample[i]);
      // A bound below every mirror's coarse energy: an event it rules out has no admissible mirror,
      // so skipping it keeps the list exactly as the per-mirror test would.
      if (!heads && !(CalcEnergy(VdownMax, trial, libDownsample[i]) < target)) continue;
    }
    for (int fe = 0; fe < 2; ++fe)
      for (int fo = 0; fo < 2; ++fo) {
        if (heads && (fe != (flipHeadEven != heads->FlipEvenFor(headIdx, int(j))) ||
                      fo != (flipHeadOdd != heads->FlipOddFor(headIdx, int(j)))))
          continue;
        const double c = useDownsample ? CalcEnergy(Vdown->V[fe][fo], trial, libDownsample[i]) : 0;
        if (!(c < target)) continue;
        const float E = CalcEnergy(Vs->V[fe][fo], trial, ev);
        if (!(E < target)) continue;
        matches.insert(Match(E, &ev, fe, fo, int(j)));
        energies.insert(E);
        if (matches.size() > numMatches) {
          matches.erase(std::prev(matches.end()));
          target = std::prev(matches.end())->energy;
        }
        if (energies.size() > numMatches) {
          energies.erase(std::prev(energies.end()));
          target = *std::prev(energies.end());
        }
      }
  }
  return PackageMatches(matches, trial);
}

// ---- FindMatchesAlg ----

FindMatchesAlg::FindMatchesAlg(const std::string& libDir, bool preload, bool useHeads) {
  fLib = Library::FromMMap(libDir, preload);
  ONYX_ASSERT(fLib);
  if (useHeads) {
    try {
      fHeads = Heads::FromMMap(libDir, preload);
      ONYX_ASSERT(fHeads);
      fHeads->CheckAgainst(*fLib);
    } catch (...) {
      delete fHeads;
      delete fLib;
      throw;
    }
  }
}

FindMatchesAlg::FindMatchesAlg(Library* lib, Heads* heads) : fLib(lib), fHeads(heads) {
  ONYX_ASSERT(fLib);
  try {
    if (fHeads) fHeads->CheckAgainst(*fLib);
  } catch (...) {
    delete fHeads;
    delete fLib;
    throw;
  }
}

FindMatchesAlg::~FindMatchesAlg() {
  delete fLib;
  delete fHeads;
}

std::vector<Match> FindMatchesAlg::FindMatches(const MatchableEvent& trial, unsigned numMatches, int enrich) const {
  return fHeads ? FindMatchesHeads(trial, numMatches, enrich) : FindMatchesNoHeads(trial, numMatches, enrich);
}

std::vector<Match> FindMatchesAlg::FindMatches(const FlippedPotentials& Vs, const MatchableEvent& trial,
                                               unsigned numMatches, int enrich) const {
  return fHeads ? FindMatchesHeads(Vs, trial, numMatches, enrich) : FindMatchesNoHeads(Vs, trial, numMatches, enrich);
}

std::vector<Match> FindMatchesAlg::PackageMatches(const std::multiset<Match>& matches, const MatchableEvent& trial) const {
  return lem::PackageMatches(matches, trial);
}

std::vector<Match> FindMatchesAlg::FindMatchesNoHeads(const MatchableEvent& trial, unsigned numMatches, int enrich) const {
  auto Vs = std::make_unique<FlippedPotentials>();
  FillPotential(trial, *Vs);
  return FindMatchesNoHeads(*Vs, trial, numMatches, enrich);
}

std::vector<Match> FindMatchesAlg::FindMatchesNoHeads(const FlippedPotentials& Vs, const MatchableEvent& trial,
                                                      unsigned numMatches, int enrich) const {
  SortedMatchList list(numMatches);
  const MatchableEvent* lib = fLib->Events();
  for (unsigned i = 0; i < fLib->NEvents(); ++i) {
    const MatchableEvent& ev = lib[i];
    if (!Selected(ev, enrich)) continue;
    CheckRecordArrays(ev);
    for (int fe = 0; fe < 2; ++fe)
      for (int fo = 0; fo < 2; ++fo) list.emplace(CalcEnergy(Vs.V[fe][fo], trial, ev), &ev, fe, fo, i);
  }
  return PackageMatches(list, trial);
}

int FindMatchesAlg::BestHeadFor(const FlippedPotentials& trialVs, const MatchableEvent& trial, bool& bestFlipEven,
                                bool& bestFlipOdd, double& bestEnergy) const {
  bestEnergy = 3.4028234663852886e38;
  int best = -1;
  for (int h = 0; h < fHeads->NHeads(); ++h) {
    const int idx = fHeads->HeadIdx(h);
    if (idx < 0 || unsigned(idx) >= fLib->NEvents())
      throw cet::exception("LEM") << fHeads->WhereIsHead(h) << ": head index " << idx << " not below the library's "
                                  << fLib->NEvents() << " events";
    const MatchableEvent& head = fLib->Event(idx);
    CheckRecordArrays(head);
    for (int fe = 0; fe < 2; ++fe)
      for (int fo = 0; fo < 2; ++fo) {
        const double E = CalcEnergy(trialVs.V[fe][fo], trial, head);
        if (E < bestEnergy) {
          best = h;
          bestEnergy = E;
          bestFlipEven = fe;
          bestFlipOdd = fo;
        }
      }
  }
  return best;
}

std::vector<Match> FindMatchesAlg::FindMatchesHeads(const MatchableEvent& trial, unsigned numMatches, int enrich) const {
  auto Vs = std::make_unique<FlippedPotentials>();
  FillPotential(trial, *Vs);
  return FindMatchesHeads(*Vs, trial, numMatches, enrich);
}

std::vector<Match> FindMatchesAlg::FindMatchesHeads(const FlippedPotentials& Vs, const MatchableEvent& trial,
                                                    unsigned numMatches, int enrich) const {
  bool hfe = false, hfo = false;
  double hE = 0;
  const int bestHead = BestHeadFor(Vs, trial, hfe, hfo, hE);
  // Heads whose energies are all above the largest finite float (charges that are not finite in
  // a damaged file): no match, as in the library-major pass, rather than an abort. A table of no
  // head at all stays a stop.
  if (bestHead < 0 && fHeads->NHeads() > 0) return {};
  ONYX_ASSERT(bestHead >= 0);
  SortedMatchList list(numMatches);
  const MatchableEvent* lib = fLib->Events();
  for (int j = 0; j < fHeads->HeadSeqsLen(); ++j) {
    const MatchableEvent& ev = lib[CheckedChild(*fHeads, bestHead, j, fLib->NEvents())];
    if (!Selected(ev, enrich)) continue;
    CheckRecordArrays(ev);
    const bool fe = hfe != fHeads->FlipEvenFor(bestHead, j), fo = hfo != fHeads->FlipOddFor(bestHead, j);
    list.emplace(CalcEnergy(Vs.V[fe][fo], trial, ev), &ev, fe, fo, unsigned(j));
  }
  return PackageMatches(list, trial);
}

}  // namespace lem
