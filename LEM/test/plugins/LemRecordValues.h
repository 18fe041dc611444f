// The records the round-trip test writes, as functions of event and slice number, and their
// field-by-field comparisons.
#pragma once

#include "LEM/LEMInput.h"
#include "LEM/func/EventSummary.h"
#include "LEM/func/MatchList.h"

namespace lemtest {

inline lem::LibrarySummary RunSummary() { return lem::LibrarySummary{123, 4, 5, 6.5, 7.25, 8}; }

inline lem::LiteHit Hit(int e, int s, int k) {
  lem::LiteHit h;
  h.pecorr = 1.5f + float(e + s + k);
  h.SetPlaneCell(64 + k, 100 + s + e % 50);
  h.partIdx = uint8_t(k % 3 == 2 ? 255 : k);
  return h;
}

inline lem::LEMInput Input(int e, int s) {
  lem::LEMInput in;
  for (int k = 0; k < 3 + s; ++k) in.hits.push_back(Hit(e, s, k));
  in.totalGeV = 0.5 * e + s;
  return in;
}

inline lem::MatchSummary Summary(int e, int s, int k) {
  lem::MatchSummary m;
  m.isSig = k % 2;
  m.weight = 0.5f * float(k);
  m.potential = 0.01f * float(k + e);
  m.flipEven = k % 3 == 1;
  m.flipOdd = s == 1;
  m.pe = 100.f + float(k);
  m.nhits = 10 + k;
  m.length = 3 + k;
  m.y = 0.25f;
  m.qFrac = 0.75f;
  m.trueEVis = 1.f + float(e);
  m.selfEnergy = 42.f;
  m.id = k;
  m.run = 1;
  m.subrun = 2;
  m.event = e;
  m.ccnc = k % 2;
  m.pdg = 12;
  m.origPdg = 14;
  m.mode = 3;
  m.photL0 = 5.f;
  m.photL1 = 6.f;
  m.photE0 = 0.5f;
  m.photE1 = 0.25f;
  m.enrich = k > 2;
  m.headSeqNo = 7 * k;
  return m;
}

inline lem::MatchList List(int e, int s) {
  lem::MatchList l;
  for (int k = 0; k < 4 + s; ++k) l.matches.push_back(Summary(e, s, k));
  l.trial = Summary(e, s, 99);
  l.headIdx = s ? 3 : -1;
  return l;
}

inline lem::MatchIndices Indices(int e, int s) {
  lem::MatchIndices x;
  x.headIdx = s - 1;
  x.matches = {e, s, 17};
  x.matchesEnrich = {100 + e};
  return x;
}

inline lem::EventSummary Image(int e, int s) {
  std::vector<lem::LiteHit> hs;
  for (int k = 0; k < 2 + s; ++k) hs.push_back(Hit(e, s, k));
  const double power = lem::EventSummary::fgChargePower;
  lem::EventSummary::fgChargePower = 1;
  lem::EventSummary img(hs, e * 10 + s, {13, 211 + s});
  lem::EventSummary::fgChargePower = power;
  img.trueEVis = 2.5;
  img.pdg = 12;
  img.trueVtxCellOther = -3;
  img.photE1 = 0.125;
  img.enrich = s == 1;
  return img;
}

inline bool SameHit(const lem::LiteHit& a, const lem::LiteHit& b) {
  return a.pecorr == b.pecorr && a.cellIdx == b.cellIdx && a.partIdx == b.partIdx;
}

inline bool SameSummary(const lem::LibrarySummary& a, const lem::LibrarySummary& b) {
  return a.N == b.N && a.nTrueNC == b.nTrueNC && a.nSwapNC == b.nSwapNC && a.totBkg == b.totBkg &&
         a.totSig == b.totSig && a.totEnrich == b.totEnrich;
}

inline bool SameInput(const lem::LEMInput& a, const lem::LEMInput& b) {
  if (a.hits.size() != b.hits.size() || a.totalGeV != b.totalGeV) return false;
  for (size_t k = 0; k < a.hits.size(); ++k)
    if (!SameHit(a.hits[k], b.hits[k])) return false;
  return true;
}

inline bool SameMatch(const lem::MatchSummary& a, const lem::MatchSummary& b) {
  return a.isSig == b.isSig && a.weight == b.weight && a.potential == b.potential && a.flipEven == b.flipEven &&
         a.flipOdd == b.flipOdd && a.pe == b.pe && a.nhits == b.nhits && a.length == b.length && a.y == b.y &&
         a.qFrac == b.qFrac && a.trueEVis == b.trueEVis && a.selfEnergy == b.selfEnergy && a.id == b.id &&
         a.run == b.run && a.subrun == b.subrun && a.event == b.event && a.ccnc == b.ccnc && a.pdg == b.pdg &&
         a.origPdg == b.origPdg && a.mode == b.mode && a.photL0 == b.photL0 && a.photL1 == b.photL1 &&
         a.photE0 == b.photE0 && a.photE1 == b.photE1 && a.enrich == b.enrich && a.headSeqNo == b.headSeqNo;
}

inline bool SameList(const lem::MatchList& a, const lem::MatchList& b) {
  if (a.matches.size() != b.matches.size() || a.headIdx != b.headIdx || !SameMatch(a.trial, b.trial)) return false;
  for (size_t k = 0; k < a.matches.size(); ++k)
    if (!SameMatch(a.matches[k], b.matches[k])) return false;
  return true;
}

inline bool SameIndices(const lem::MatchIndices& a, const lem::MatchIndices& b) {
  return a.headIdx == b.headIdx && a.matches == b.matches && a.matchesEnrich == b.matchesEnrich;
}

inline bool SameImage(const lem::EventSummary& a, const lem::EventSummary& b) {
  if (a.nhits != b.nhits || a.nParts != b.nParts || a.totalPE != b.totalPE || a.id != b.id || a.trueEVis != b.trueEVis ||
      a.pdg != b.pdg || a.trueVtxCellOther != b.trueVtxCellOther || a.photE1 != b.photE1 || a.enrich != b.enrich)
    return false;
  for (int k = 0; k < a.nhits; ++k)
    if (!SameHit(a.hits[k], b.hits[k])) return false;
  for (int k = 0; k < a.nParts; ++k)
    if (a.partPdgs[k] != b.partPdgs[k]) return false;
  return true;
}

}  // namespace lemtest
