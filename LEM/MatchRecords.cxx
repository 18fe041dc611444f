// Constructors of the matching records (plain member-wise copies and moves otherwise).
#include "LEM/LEMInput.h"
#include "LEM/func/FindMatches.h"
#include "LEM/func/MatchList.h"

namespace lem {

// These defaults are seen outside: MergeLists pads short lists with default records, and their
// negative weight is what tells them from real matches. Keep it negative.
MatchSummary::MatchSummary()
    : isSig(false), weight(-1), potential(-1), flipEven(false), flipOdd(false), pe(-1), nhits(-1), length(-1),
      y(-1), qFrac(-1), trueEVis(-1), selfEnergy(-1), id(-1), run(-1), subrun(-1), event(-1), ccnc(-1), pdg(-1),
      origPdg(-1), mode(-1), photL0(0), photL1(0), photE0(0), photE1(0), enrich(false), headSeqNo(-1) {}

MatchSummary::MatchSummary(const Match& m) : MatchSummary() {
  const MatchableEvent& e = *m.evt;
  isSig = e.IsSig();
  weight = float(e.weight);
  potential = float(m.energy);
  flipEven = m.flipEven;
  flipOdd = m.flipOdd;
  pe = float(e.totalPE);
  nhits = e.nhits;
  length = e.Length();
  y = float(e.y);
  qFrac = float(m.qfrac);
  trueEVis = float(e.trueEVis);
  selfEnergy = e.selfEnergy;
  id = e.id;
  run = e.run;
  subrun = e.subrun;
  event = e.event;
  ccnc = e.ccnc;
  pdg = e.pdg;
  origPdg = e.origPdg;
  mode = e.mode;
  photL0 = float(e.photL0);
  photL1 = float(e.photL1);
  photE0 = float(e.photE0);
  photE1 = float(e.photE1);
  enrich = e.enrich;
  headSeqNo = m.headSeqNo;
}

MatchList::MatchList() : headIdx(-1) {}

MatchIndices::MatchIndices() : headIdx(-1) {}

LEMInput::LEMInput() : totalGeV(0) {}

}  // namespace lem
