// The library event tree: 22 branches bound to one process-wide set of transfer buffers.
#include <memory>
#include <string>

#include "LEM/func/EventSummary.h"

#include "TChain.h"
#include "TFile.h"
#include "TTree.h"
#include "cetlib_except/exception.h"

namespace lem {

namespace {

constexpr int kMaxTreeHits = 65536;
constexpr int kMaxTreeParts = 256;

struct TreeBuffers {
  Int_t run, subrun, event, pdg, origpdg, ccnc, mode;
  Double_t trueEVis, y;
  Int_t nhits;
  UShort_t cellIdx[kMaxTreeHits];
  Float_t pecorr[kMaxTreeHits];
  UChar_t partIdx[kMaxTreeHits];
  Int_t trueVtxPlane, trueVtxCell, trueVtxCellOther;
  Int_t nParts;
  Int_t partPdgs[kMaxTreeParts];
  Double_t photL0, photL1, photE0, photE1;
};

TreeBuffers& Buffers() {
  static auto* b = new TreeBuffers();  // lives for the whole process, as the bound trees may
  return *b;
}

struct BranchSpec {
  const char* name;
  void* (*address)(TreeBuffers&);
  const char* leaves;
};
#define LEM_MEMBER(m) [](TreeBuffers& b) -> void* { return &b.m; }
#define LEM_ARRAY(m) [](TreeBuffers& b) -> void* { return b.m; }
const BranchSpec kBranches[] = {
    {"run", LEM_MEMBER(run), "run/I"},
    {"subrun", LEM_MEMBER(subrun), "subrun/I"},
    {"event", LEM_MEMBER(event), "event/I"},
    {"pdg", LEM_MEMBER(pdg), "pdg/I"},
    {"origpdg", LEM_MEMBER(origpdg), "origpdg/I"},
    {"ccnc", LEM_MEMBER(ccnc), "ccnc/I"},
    {"mode", LEM_MEMBER(mode), "mode/I"},
    {"trueEVis", LEM_MEMBER(trueEVis), "trueEVis/D"},
    {"y", LEM_MEMBER(y), "y/D"},
    {"nhits", LEM_MEMBER(nhits), "nhits/I"},
    {"cellIdx", LEM_ARRAY(cellIdx), "cellIdx[nhits]/s"},
    {"pecorr", LEM_ARRAY(pecorr), "pecorr[nhits]/F"},
    {"partIdx", LEM_ARRAY(partIdx), "partIdx[nhits]/b"},
    {"trueVtxPlane", LEM_MEMBER(trueVtxPlane), "trueVtxPlane/I"},
    {"trueVtxCell", LEM_MEMBER(trueVtxCell), "trueVtxCell/I"},
    {"trueVtxCellOther", LEM_MEMBER(trueVtxCellOther), "trueVtxCellOther/I"},
    {"nParts", LEM_MEMBER(nParts), "nParts/I"},
    {"partPdgs", LEM_ARRAY(partPdgs), "partPdgs[nParts]/I"},
    {"photL0", LEM_MEMBER(photL0), "photL0/D"},
    {"photL1", LEM_MEMBER(photL1), "photL1/D"},
    {"photE0", LEM_MEMBER(photE0), "photE0/D"},
    {"photE1", LEM_MEMBER(photE1), "photE1/D"},
};
#undef LEM_MEMBER
#undef LEM_ARRAY

/// "file F, entry N" of entry evtIdx of tr (a chain names the file holding the entry).
std::string Where(TTree* tr, int evtIdx) {
  TTree* t = tr;
  if (auto* ch = dynamic_cast<TChain*>(tr); ch && ch->GetTree()) t = ch->GetTree();
  std::string s;
  if (t->GetDirectory() && t->GetDirectory()->GetFile()) s = std::string("file ") + t->GetDirectory()->GetFile()->GetName() + ", ";
  return s + "tree " + tr->GetName() + ", entry " + std::to_string(evtIdx);
}

}  // namespace

void EventSummary::InitToTree(TTree* tr) {
  TreeBuffers& b = Buffers();
  for (const BranchSpec& s : kBranches) tr->Branch(s.name, s.address(b), s.leaves, 32000);
}

void EventSummary::ToTree(TTree* tr) const {
  TreeBuffers& b = Buffers();
  b.run = run;
  b.subrun = subrun;
  b.event = event;
  b.pdg = pdg;
  b.origpdg = origPdg;
  b.ccnc = ccnc;
  b.mode = mode;
  b.trueEVis = trueEVis;
  b.y = y;
  b.nhits = nhits;
  for (unsigned k = 0; k < nhits; ++k) {
    b.cellIdx[k] = hits[k].cellIdx;
    b.pecorr[k] = hits[k].pecorr;
    b.partIdx[k] = hits[k].partIdx;
  }
  b.trueVtxPlane = trueVtxPlane;
  b.trueVtxCell = trueVtxCell;
  b.trueVtxCellOther = trueVtxCellOther;
  b.nParts = nParts;
  for (unsigned k = 0; k < nParts; ++k) b.partPdgs[k] = partPdgs[k];
  b.photL0 = photL0;
  b.photL1 = photL1;
  b.photE0 = photE0;
  b.photE1 = photE1;
  tr->Fill();
}

void EventSummary::InitFromTree(TTree* tr) {
  TreeBuffers& b = Buffers();
  for (const BranchSpec& s : kBranches)
    if (tr->SetBranchAddress(s.name, s.address(b)) < 0)
      throw cet::exception("LEM") << "library event tree " << tr->GetName() << " has no branch \"" << s.name << "\"";
}

EventSummary EventSummary::FromTree(TTree* tr, int evtIdx, bool enrich) {
  TreeBuffers& b = Buffers();
  // The counters first: an entry holding more than the buffers would overrun them.
  Long64_t local = evtIdx;
  if (auto* ch = dynamic_cast<TChain*>(tr)) local = ch->LoadTree(evtIdx);
  TBranch* bn = local >= 0 ? tr->GetBranch("nhits") : nullptr;
  TBranch* bp = local >= 0 ? tr->GetBranch("nParts") : nullptr;
  if (!bn || !bp || bn->GetEntry(local) <= 0 || bp->GetEntry(local) <= 0)
    throw cet::exception("LEM") << "cannot read " << Where(tr, evtIdx);
  if (b.nhits < 0 || b.nhits > 65535)
    throw cet::exception("LEM") << Where(tr, evtIdx) << ": \"nhits\" " << b.nhits << " outside [0, 65535]";
  if (b.nParts < 0 || b.nParts > 255)
    throw cet::exception("LEM") << Where(tr, evtIdx) << ": \"nParts\" " << b.nParts << " outside [0, 255]";
  if (tr->GetEntry(evtIdx) <= 0) throw cet::exception("LEM") << "cannot read " << Where(tr, evtIdx);

  std::vector<LiteHit> hs(size_t(b.nhits));
  for (int k = 0; k < b.nhits; ++k) {
    if (!(b.pecorr[k] > 0))
      throw cet::exception("LEM") << Where(tr, evtIdx) << ", hit " << k << ": stored charge " << b.pecorr[k]
                                  << " fails pecorr > 0";
    hs[size_t(k)].pecorr = b.pecorr[k];
    hs[size_t(k)].partIdx = b.partIdx[k];
    hs[size_t(k)].cellIdx = b.cellIdx[k];
  }
  EventSummary s(hs, -1, std::vector<int>(b.partPdgs, b.partPdgs + b.nParts));
  s.run = b.run;
  s.subrun = b.subrun;
  s.event = b.event;
  s.ccnc = b.ccnc;
  s.pdg = b.pdg;
  s.origPdg = b.origpdg;
  s.mode = b.mode;
  s.trueEVis = b.trueEVis;
  s.y = b.y;
  s.trueVtxPlane = b.trueVtxPlane;
  s.trueVtxCell = b.trueVtxCell;
  s.trueVtxCellOther = b.trueVtxCellOther;
  s.photL0 = b.photL0;
  s.photL1 = b.photL1;
  s.photE0 = b.photE0;
  s.photE1 = b.photE1;
  s.enrich = enrich;
  return s;
}

}  // namespace lem
