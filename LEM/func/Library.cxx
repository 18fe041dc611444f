#include "LEM/func/Library.h"

#include <cmath>
#include <cstring>
#include <iostream>
#include <memory>

#include "LEM/func/MMap.h"
#include "Utilities/func/Assert.h"

#include "TChain.h"
#include "cetlib_except/exception.h"

namespace lem {

namespace {
constexpr long kHeaderBytes = 40;
constexpr long kRecordBytes = 152;
}  // namespace

// ---- Library ----

Library* Library::FromMMap(const std::string& libPath, bool touchAll) {
  return FromMMapAt(libPath + "/map.bin", kLibAddr, touchAll, kLibLockName);
}

Library* Library::FromMMapOnDemand(const std::string& libPath) { return FromMMapOnDemandAt(libPath + "/map.bin", kLibAddr); }

Library* Library::FromMMapAt(const std::string& file, char* base, bool touchAll, const std::string& lockName) {
  const long len = MMapFileAtAddress(file, base, touchAll, lockName);
  try {
    return OverMapping(base, len, file, false);
  } catch (...) {
    ReleaseFixedMapping(base, true);
    throw;
  }
}

Library* Library::FromMMapOnDemandAt(const std::string& file, char* base) {
  CreateOnDemandMapping(file, base);
  std::string f;
  return OverMapping(base, FixedRangeOf(base, nullptr, &f), file, true);
}

Library* Library::OverMapping(char* base, long length, const std::string& file, bool onDemand) {
  // O(1) checks of the header against the length and of the first and last records' arrays
  // (a truncated file fails here); every other record is checked when a search uses it, so the
  // pages stay untouched until then.
  if (length < kHeaderBytes)
    throw cet::exception("LEM") << file << ": " << length << " bytes, shorter than the 40-byte header";
  LibrarySummary s;
  std::memcpy(&s, base, sizeof s);
  if (s.N < 0 || kHeaderBytes + 2 * kRecordBytes * long(s.N) > length)
    throw cet::exception("LEM") << file << ": header at offset 0 claims N = " << s.N << " events, but "
                                << length << " bytes hold at most " << (length - kHeaderBytes) / (2 * kRecordBytes);
  auto lib = std::unique_ptr<Library>(new Library());
  lib->fSummary = s;
  lib->fLibSize = unsigned(s.N);
  lib->fLib = reinterpret_cast<MatchableEvent*>(base + kHeaderBytes);
  lib->fLibDownsample = lib->fLib + s.N;
  lib->fMappingSize = length;
  lib->fOnDemand = onDemand;
  lib->fBase = base;
  if (s.N > 0) {
    // A file written for another address points its arrays elsewhere: say so at once.
    const char* h = reinterpret_cast<const char*>(lib->fLib[0].hits);
    if (lib->fLib[0].nhits > 0 && (h < base || h >= base + length))
      throw cet::exception("LEM") << file << ": the record at offset 40 points its hits at "
                                  << static_cast<const void*>(h) << ", outside the mapping at "
                                  << static_cast<void*>(base) << " (a file written for another base?)";
    CheckRecordArrays(lib->fLib[0]);
    CheckRecordArrays(lib->fLibDownsample[s.N - 1]);
  }
  return lib.release();
}

Library* Library::FromEvents(std::vector<MatchableEvent> events, int downsampleFactor) {
  auto lib = std::unique_ptr<Library>(new Library());
  const unsigned n = unsigned(events.size());
  lib->fOwned = true;
  lib->fLibSize = n;
  lib->fLib = new MatchableEvent[n];
  lib->fLibDownsample = new MatchableEvent[n];
  LibrarySummary& s = lib->fSummary;
  for (unsigned i = 0; i < n; ++i) {
    MatchableEvent& ev = events[i];
    if (!ev.enrich && ev.ccnc == 1) ++(ev.pdg == ev.origPdg ? s.nTrueNC : s.nSwapNC);
    if (ev.enrich)
      s.totEnrich += 1;
    else if (ev.IsSig())
      s.totSig += ev.weight;
    else
      s.totBkg += ev.weight;
    lib->fLibDownsample[i] = ev.Downsampled(downsampleFactor);
    lib->fLib[i] = std::move(ev);
  }
  s.N = int(n);
  return lib.release();
}

Library* Library::FromTrees(const std::string& libPath, int splitLibIndex, int splitLibFactor, int downsampleFactor) {
  TChain chain("makelib/tree");
  for (const char* f : {"/lem_hist_sig.root", "/lem_hist_bkg.root"})
    if (!chain.Add((libPath + f).c_str()))
      throw cet::exception("LEM") << "cannot read the tree \"makelib/tree\" of " << libPath + f;
  const long long nonEnriched = chain.GetEntries();
  if (!chain.Add((libPath + "/lem_hist_enrich.root").c_str()))
    throw cet::exception("LEM") << "cannot read the tree \"makelib/tree\" of " << libPath + "/lem_hist_enrich.root";
  EventSummary::InitFromTree(&chain);
  const long long E = chain.GetEntries();
  if (splitLibFactor < 1 || splitLibIndex < 0 || splitLibIndex >= splitLibFactor)
    throw cet::exception("LEM") << "library split " << splitLibIndex << "/" << splitLibFactor << " is not a part of the library";
  const long long start = splitLibIndex * E / splitLibFactor, end = (splitLibIndex + 1) * E / splitLibFactor;
  const long long N = end - start;
  ONYX_ASSERT(N > 0);
  std::cout << "Loading libraries..." << std::endl;
  std::vector<MatchableEvent> events;
  events.reserve(size_t(N));
  for (long long n = start; n < end; ++n) {
    if ((n - start) % 10000 == 0) std::cout << (n - start) / 10000 << "/" << N / 10000 << std::endl;
    const bool enriched = n >= nonEnriched;
    EventSummary s = EventSummary::FromTree(&chain, int(n), enriched);
    MatchableEvent ev(s);
    ev.weight = enriched ? 1 : SimpleSurvivalProb(s);
    events.push_back(std::move(ev));
  }
  Library* lib = FromEvents(std::move(events), downsampleFactor);
  std::cout << "Loaded " << lib->fSummary << std::endl;
  return lib;
}

Library::~Library() {
  if (fOwned) {
    delete[] fLib;
    delete[] fLibDownsample;
  } else if (fBase && !fOnDemand) {
    ReleaseFixedMapping(fBase, false);
  }
}

std::string Library::Name() const {
  std::string f;
  return fBase && FixedRangeOf(fBase, nullptr, &f) ? f : "the library in memory";
}

double Library::SimpleSurvivalProb(const EventSummary& evt) {
  // At no visible energy the phase 2.41/E grows without bound: sin^2 takes its average, 1/2
  // (as it does for E -> 0), instead of the sine of infinity.
  double s = 0.5;
  if (evt.trueEVis > 0) {
    const double sn = std::sin(2.4117345 / evt.trueEVis);
    s = sn * sn;
  }
  const int pdg = std::abs(evt.pdg), orig = std::abs(evt.origPdg);
  if (evt.IsSig()) return s;
  if (evt.ccnc == 0 && pdg == 14 && orig == 14) return 1 - s;
  if (evt.ccnc == 0 && pdg == 12 && orig == 12) return 0;
  if (evt.ccnc == 1) return 1;
  if (evt.ccnc == 0 && pdg == 14 && orig == 12) return 0.05 * s;
  return 0;
}

// ---- Heads ----

Heads* Heads::FromMMap(const std::string& libPath, bool touchAll) {
  return FromMMapAt(libPath + "/heads_map.bin", kHeadsAddr, touchAll, kHeadsLockName);
}
Heads* Heads::FromMMapOnDemand(const std::string& libPath) {
  return FromMMapOnDemandAt(libPath + "/heads_map.bin", kHeadsAddr);
}

Heads* Heads::FromMMapAt(const std::string& file, char* base, bool touchAll, const std::string& lockName) {
  const long len = MMapFileAtAddress(file, base, touchAll, lockName);
  try {
    Heads* h = OverMapping(base, len, file);
    h->fMappingSize = len;
    return h;
  } catch (...) {
    ReleaseFixedMapping(base, true);
    throw;
  }
}

Heads* Heads::FromMMapOnDemandAt(const std::string& file, char* base) {
  CreateOnDemandMapping(file, base);
  Heads* h = OverMapping(base, FixedRangeOf(base, nullptr, nullptr), file);
  h->fOnDemand = true;
  return h;
}

Heads* Heads::OverMapping(char* base, long length, const std::string& file) {
  if (length < 8) throw cet::exception("LEM") << file << ": " << length << " bytes, shorter than the 8-byte header";
  const int* w = reinterpret_cast<const int*>(base);
  const long H = w[0], L = w[1];
  if (L < 0)  // rows would start at or before the start of the mapping
    throw cet::exception("LEM") << file << ": list length " << L
                                << " at offset 4 fails (char*)heads->fHeadSeqs[i] > kHeadsAddr";
  if (H == 0)  // the two-stage search needs a head to start from
    throw cet::exception("LEM") << file << ": header at offset 0 claims no heads; a heads file holds at least one";
  if (H < 0 || H > length / 4 || (H > 0 && L > length / 4 / H) || 8 + 4 * H + 4 * H * L > length)
    throw cet::exception("LEM") << file << ": header at offset 0 claims " << H << " heads of " << L
                                << " children, more than " << length << " bytes hold";
  auto h = std::unique_ptr<Heads>(new Heads());
  h->fNHeads = int(H);
  h->fHeadSeqsLen = int(L);
  h->fHeadIdxs = w + 2;
  h->fHeadSeqs.resize(size_t(H));
  for (long i = 0; i < H; ++i) h->fHeadSeqs[size_t(i)] = w + 2 + H + L * i;
  h->fBase = base;
  h->fFile = file;
  return h.release();
}

Heads::~Heads() {
  if (!fOnDemand && fBase) ReleaseFixedMapping(fBase, false);
}

std::string Heads::WhereIs(int head, int child) const {
  const long off = reinterpret_cast<const char*>(&fHeadSeqs[size_t(head)][child]) - fBase;
  return fFile + ", offset " + std::to_string(off) + " (head " + std::to_string(head) + ", child " +
         std::to_string(child) + ")";
}

std::string Heads::WhereIsHead(int head) const {
  return fFile + ", offset " + std::to_string(8 + 4 * long(head)) + " (head " + std::to_string(head) + ")";
}

void Heads::CheckAgainst(const Library& lib) const {
  const long N = long(lib.NEvents());
  for (int h = 0; h < fNHeads; ++h) {
    const int idx = fHeadIdxs[h];
    if (idx < 0 || idx >= N)
      throw cet::exception("LEM") << WhereIsHead(h) << ": head index " << idx << " not below the library's " << N
                                  << " events";
    for (int c = 0; c < fHeadSeqsLen; ++c) {
      const int i = fHeadSeqs[size_t(h)][c] >> 2;
      if (i < 0 || i >= N)
        throw cet::exception("LEM") << WhereIs(h, c) << ": child index " << i << " not below the library's " << N
                                    << " events";
    }
  }
}

std::ostream& operator<<(std::ostream& os, const Heads& h) {
  return os << h.NHeads() << " heads, with " << h.HeadSeqsLen() << " events each.";
}

// ---- HeadsTranspose ----

HeadsTranspose* HeadsTranspose::FromMMap(const std::string& libPath) {
  return FromMMapAt(libPath + "/heads_map_transpose.bin", kHeadsAddr);
}

HeadsTranspose* HeadsTranspose::FromMMapOnDemand(const std::string& libPath) {
  const std::string file = libPath + "/heads_map_transpose.bin";
  CreateOnDemandMapping(file, kHeadsAddr);
  return OverMapping(kHeadsAddr, FixedRangeOf(kHeadsAddr, nullptr, nullptr), file);
}

HeadsTranspose* HeadsTranspose::FromMMapAt(const std::string& file, char* base) {
  const long len = MMapFileAtAddress(file, base, false, "");
  try {
    HeadsTranspose* t = OverMapping(base, len, file);
    t->fMappingSize = len;
    return t;
  } catch (...) {
    ReleaseFixedMapping(base, true);
    throw;
  }
}

HeadsTranspose* HeadsTranspose::OverMapping(char* base, long length, const std::string& file) {
  if (length < 8) throw cet::exception("LEM") << file << ": " << length << " bytes, shorter than the 8-byte header";
  const int* w = reinterpret_cast<const int*>(base);
  const long H = w[0], N = w[1];
  if (H < 0 || N < 0 || 8 + 4 * H + 4 * N > length)
    throw cet::exception("LEM") << file << ": header at offset 0 claims " << H << " heads and " << N
                                << " events, more than " << length << " bytes hold";
  // The per-event lists are walked once (4 bytes per event and per entry, small beside the
  // library): every later read of the table stays inside the file.
  const long words = length / 4;
  long at = 2 + H;  // in words
  for (long i = 0; i < N; ++i) {
    if (at >= words)
      throw cet::exception("LEM") << file << ": offset " << 4 * at << ": the file ends before the list of event " << i
                                  << " of " << N;
    const long n = w[at];
    if (n < 0 || n > H)
      throw cet::exception("LEM") << file << ": offset " << 4 * at << ": event " << i << " lists " << n
                                  << " heads, the table has " << H;
    if (at + 1 + n > words)
      throw cet::exception("LEM") << file << ": offset " << 4 * at << ": the list of event " << i
                                  << " runs past the end of the file";
    for (long k = 0; k < n; ++k) {
      const long head = w[at + 1 + k];
      if (head < 0 || head >= H || (k > 0 && head <= w[at + k]))
        throw cet::exception("LEM") << file << ": offset " << 4 * (at + 1 + k) << ": head number " << head
                                    << (head < 0 || head >= H ? " not below the table's " + std::to_string(H) + " heads"
                                                              : " not above the one before it")
                                    << " (event " << i << ")";
    }
    at += 1 + n;
  }
  if (4 * at != length)
    throw cet::exception("LEM") << file << ": offset " << 4 * at << ": trailing bytes after the lists of the " << N
                                << " events";
  auto t = std::unique_ptr<HeadsTranspose>(new HeadsTranspose());
  t->fNHeads = int(H);
  t->fLibSize = int(N);
  t->fHeadIdxs = w + 2;
  t->fPSeqs = w + 2 + H;
  t->fBase = base;
  t->fFile = file;
  return t.release();
}

void HeadsTranspose::CheckAgainst(const Library& lib) const {
  const long N = long(lib.NEvents());
  if (fLibSize != N)
    throw cet::exception("LEM") << fFile << ": offset 4: a table of " << fLibSize << " library events, used with the "
                                << N << " events of " << lib.Name();
  for (int h = 0; h < fNHeads; ++h)
    if (fHeadIdxs[h] < 0 || fHeadIdxs[h] >= N)
      throw cet::exception("LEM") << fFile << ": offset " << 8 + 4 * long(h) << ": head index " << fHeadIdxs[h]
                                  << " not below the library's " << N << " events";
}

HeadsTranspose::~HeadsTranspose() {
  if (fMappingSize) ReleaseFixedMapping(fBase, true);
}

std::ostream& operator<<(std::ostream& os, const HeadsTranspose& h) {
  return os << h.NHeads() << " heads, for a librar of " << h.LibSize() << " events.";
}

}  // namespace lem
