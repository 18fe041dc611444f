#include "LEM/func/EventSummary.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <ostream>
#include <string>

#include "LEM/func/DistanceMap.h"
#include "Utilities/func/Assert.h"

#include "TCanvas.h"
#include "TH2F.h"

namespace lem {

double EventSummary::fgChargePower = 0.5;
double EventSummary::fgDecayRate = 0;

LiteHit::LiteHit(unsigned p, unsigned c, double pe, unsigned char i) : pecorr(float(pe)), partIdx(i) {
  ONYX_ASSERT(pecorr > 0);
  SetPlaneCell(int(p), int(c));
}

bool compareByCell(const LiteHit& a, const LiteHit& b) { return a.Cell() < b.Cell(); }
bool compareByPlane(const LiteHit& a, const LiteHit& b) { return a.Plane() < b.Plane(); }

std::ostream& operator<<(std::ostream& os, const LiteHit& h) {
  return os << h.pecorr << " PECorr on plane " << h.Plane() << ", cell " << h.Cell();
}

// ---- EventSummary ----

EventSummary::EventSummary() = default;

EventSummary::EventSummary(const std::vector<LiteHit>& hs, int i, std::vector<int> pdgs) : id(i) {
  ONYX_ASSERT(hs.size() <= 65535 && pdgs.size() <= 255);
  std::vector<LiteHit> w = hs;
  if (fgChargePower != 1)
    for (LiteHit& h : w) h.pecorr = float(std::pow(double(h.pecorr), fgChargePower));
  if (fgDecayRate != 0)
    for (LiteHit& h : w) {
      const double dp = h.Plane() - kVertexPlane, dc = h.Cell() - kVertexCell;
      h.pecorr = float(h.pecorr * std::exp(-fgDecayRate * std::sqrt(dp * dp + dc * dc)));
    }
  SetHits(w);
  nParts = uint8_t(pdgs.size());
  if (nParts) {
    partPdgs = new int[nParts];
    std::copy(pdgs.begin(), pdgs.end(), partPdgs);
  }
  Finalize();
}

EventSummary::EventSummary(const EventSummary& o) {
  std::memcpy(static_cast<void*>(this), static_cast<const void*>(&o), sizeof(EventSummary));
  hits = nullptr;
  partPdgs = nullptr;
  CopyArrays(o);
}

EventSummary::EventSummary(EventSummary&& o) noexcept {
  std::memcpy(static_cast<void*>(this), static_cast<const void*>(&o), sizeof(EventSummary));
  o.hits = nullptr;
  o.partPdgs = nullptr;
  o.nhits = 0;
  o.nParts = 0;
}

EventSummary& EventSummary::operator=(const EventSummary& o) {
  if (this == &o) return *this;
  FreeArrays();
  std::memcpy(static_cast<void*>(this), static_cast<const void*>(&o), sizeof(EventSummary));
  hits = nullptr;
  partPdgs = nullptr;
  CopyArrays(o);
  return *this;
}

EventSummary& EventSummary::operator=(EventSummary&& o) noexcept {
  if (this == &o) return *this;
  FreeArrays();
  std::memcpy(static_cast<void*>(this), static_cast<const void*>(&o), sizeof(EventSummary));
  o.hits = nullptr;
  o.partPdgs = nullptr;
  o.nhits = 0;
  o.nParts = 0;
  return *this;
}

EventSummary::~EventSummary() { FreeArrays(); }

void EventSummary::CopyArrays(const EventSummary& o) {
  if (o.nhits) {
    hits = new LiteHit[o.nhits];
    std::copy(o.hits, o.hits + o.nhits, hits);
  }
  if (o.nParts) {
    partPdgs = new int[o.nParts];
    std::copy(o.partPdgs, o.partPdgs + o.nParts, partPdgs);
  }
}

void EventSummary::FreeArrays() {
  delete[] hits;
  delete[] partPdgs;
  hits = nullptr;
  partPdgs = nullptr;
}

void EventSummary::SetHits(const std::vector<LiteHit>& hs) {
  delete[] hits;
  hits = nullptr;
  nhits = uint16_t(hs.size());
  if (nhits) {
    hits = new LiteHit[nhits];
    std::copy(hs.begin(), hs.end(), hits);
  }
}

bool EventSummary::IsSig() const { return std::abs(pdg) == 12 && ccnc == 0 && std::abs(origPdg) == 14; }

int EventSummary::Length() const { return nhits < 2 ? 0 : hits[nhits - 1].Plane() - hits[0].Plane(); }

void EventSummary::Finalize() {
  double sum = 0;
  for (unsigned k = 0; k < nhits; ++k) sum += hits[k].pecorr;
  totalPE = sum;
  std::stable_sort(hits, hits + nhits);
}

namespace {
const char* NuName(int pdg) {
  switch (pdg) {
    case 12: return "#nu_{e}";
    case 14: return "#nu_{#mu}";
    case 16: return "#nu_{#tau}";
    case -12: return "#bar{#nu}_{e}";
    case -14: return "#bar{#nu}_{#mu}";
    case -16: return "#bar{#nu}_{#tau}";
    default: return nullptr;
  }
}
std::string NameOf(int pdg) {
  const char* n = NuName(pdg);
  return n ? n : "pdg " + std::to_string(pdg);
}
std::mutex gImageMutex;
}  // namespace

TString EventSummary::Description() const {
  return TString::Format("%s %s#rightarrow%s, y=%.2lf, %dPE", ccnc ? "NC" : "CC", NameOf(origPdg).c_str(),
                         NameOf(pdg).c_str(), y, int(totalPE));
}

void EventSummary::FillHists(TH2* h1, TH2* h2, bool flipEven, bool flipOdd, bool idxs) const {
  for (unsigned k = 0; k < nhits; ++k) {
    const LiteHit& h = hits[k];
    const bool even = h.Plane() % 2 == 0;
    const int cell = (even ? flipEven : flipOdd) ? 255 - h.Cell() : h.Cell();
    (even ? h1 : h2)->Fill(h.Plane(), cell, idxs ? double(h.partIdx) : double(h.pecorr));
  }
  const double mx = std::max(h1->GetMaximum(), h2->GetMaximum());
  h1->SetMaximum(mx);
  h2->SetMaximum(mx);
}

void EventSummary::SaveImage(TString fname, TString title) const {
  std::lock_guard<std::mutex> lock(gImageMutex);
  TCanvas c("a", "b", 1200, 600);
  c.Divide(2, 1, 0.01, 0.01);
  TH2F h1("", ";plane;cell", 128, 32, 160, 128, 64, 192);
  TH2F h2("", ";plane;cell", 128, 32, 160, 128, 64, 192);
  h1.SetDirectory(nullptr);
  h2.SetDirectory(nullptr);
  h1.SetTitle(Description());
  h2.SetTitle(title);
  FillHists(&h1, &h2, false, false, false);
  c.cd(1);
  h1.Draw("colz");
  c.cd(2);
  h2.Draw("colz");
  c.SaveAs(fname);
}

// ---- MatchableEvent ----

float SelfEnergy(const LiteHit* hits, unsigned n) {
  const DistanceMap& dm = DistanceMap::Instance();
  float e = 0;
  for (unsigned i = 0; i < n; ++i) {
    const double qi = hits[i].pecorr;
    e += float(0.5 * qi * qi * dm.fInvDistMap[0][0]);
    for (unsigned j = i + 1; j < n; ++j) {
      const int dp = std::abs(hits[i].Plane() - hits[j].Plane());
      if (dp % 2) continue;
      e += float(qi * double(hits[j].pecorr) * dm.fInvDistMap[dp][std::abs(hits[i].Cell() - hits[j].Cell())]);
    }
  }
  return e;
}

MatchableEvent::MatchableEvent(const EventSummary& evt) : EventSummary(evt), weight(1) {
  selfEnergy = SelfEnergy(hits, nhits);
}

MatchableEvent MatchableEvent::Downsampled(int f) const {
  std::vector<LiteHit> mapped(hits, hits + nhits);
  for (LiteHit& h : mapped) {
    const int p = h.Plane(), c = h.Cell();
    const int pp = (p >> (f + 1)) * 2 + p % 2, cc = c >> f;
    h.cellIdx = uint16_t((pp << (8 - f)) + cc);
  }
  std::stable_sort(mapped.begin(), mapped.end());
  std::vector<LiteHit> merged;
  for (const LiteHit& h : mapped) {
    if (!merged.empty() && merged.back().cellIdx == h.cellIdx)
      merged.back().pecorr += h.pecorr;
    else
      merged.push_back(h);
  }
  MatchableEvent out(*this);
  out.SetHits(merged);
  return out;
}

MatchableEvent MatchableEvent::Flipped(bool flipEven, bool flipOdd) const {
  std::vector<LiteHit> out;
  out.reserve(nhits);
  for (unsigned k = 0; k < nhits; ++k) {
    LiteHit h = hits[k];
    if (h.Plane() % 2 == 0 ? flipEven : flipOdd) {
      if (h.Cell() == 0) continue;  // cell 256: outside the image
      h.SetCell(256 - h.Cell());
    }
    out.push_back(h);
  }
  std::stable_sort(out.begin(), out.end());
  MatchableEvent ev(*this);
  ev.SetHits(out);
  return ev;
}

// ---- LibrarySummary ----

LibrarySummary& LibrarySummary::operator+=(const LibrarySummary& o) {
  N += o.N;
  nTrueNC += o.nTrueNC;
  nSwapNC += o.nSwapNC;
  totBkg += o.totBkg;
  totSig += o.totSig;
  totEnrich += o.totEnrich;
  return *this;
}

std::ostream& operator<<(std::ostream& os, const LibrarySummary& s) {
  return os << s.N << " events, weighted to " << s.totSig << " signal, " << s.totBkg << " background and "
            << s.totEnrich << " enriched background";
}

}  // namespace lem
