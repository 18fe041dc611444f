#include "LEM/func/LibraryFiles.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>

#include "LEM/func/DistanceMap.h"

#include "cetlib_except/exception.h"

namespace lem {

namespace {

constexpr long kHeader = 40, kRecord = 152;

long Align8(long n) { return (n + 7) / 8 * 8; }

void Put(std::ofstream& out, const void* p, size_t n, const std::string& path) {
  out.write(static_cast<const char*>(p), std::streamsize(n));
  if (!out) throw cet::exception("LEM") << "cannot write " << path;
}

/// The 152-byte record of ev with its arrays at the given addresses, paddings zeroed.
void Record(const MatchableEvent& ev, uint64_t hitsAddr, uint64_t partsAddr, char* rec) {
  std::memcpy(rec, static_cast<const void*>(&ev), kRecord);
  std::memcpy(rec + 8, &hitsAddr, 8);
  std::memcpy(rec + 88, &partsAddr, 8);
  std::memset(rec + 2, 0, 6);
  std::memset(rec + 85, 0, 3);
  std::memset(rec + 129, 0, 7);
  std::memset(rec + 148, 0, 4);
}

std::vector<char> ReadAll(const std::string& path, bool& ok) {
  std::ifstream in(path, std::ios::binary);
  ok = bool(in);
  return ok ? std::vector<char>(std::istreambuf_iterator<char>(in), {}) : std::vector<char>();
}

template <class T>
T At(const std::vector<char>& b, long off) {
  T v;
  std::memcpy(&v, b.data() + off, sizeof v);
  return v;
}

}  // namespace

void WriteLibraryFile(const Library& lib, const std::string& path, const char* base, int repeat) {
  const long n = long(lib.NEvents()), N = n * repeat;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw cet::exception("LEM") << "cannot write " << path;
  LibrarySummary s = lib.Summary();
  s.N = int(N);
  s.nTrueNC *= repeat;
  s.nSwapNC *= repeat;
  s.totBkg *= repeat;
  s.totSig *= repeat;
  s.totEnrich *= repeat;
  char header[kHeader] = {};
  std::memcpy(header, &s.N, 4);
  std::memcpy(header + 4, &s.nTrueNC, 4);
  std::memcpy(header + 8, &s.nSwapNC, 4);
  std::memcpy(header + 16, &s.totBkg, 8);
  std::memcpy(header + 24, &s.totSig, 8);
  std::memcpy(header + 32, &s.totEnrich, 8);
  Put(out, header, kHeader, path);

  // Records first (full, then downsampled), then each record's arrays in record order.
  auto event = [&](long r) -> const MatchableEvent& {
    return r < N ? lib.Event(int(r % n)) : lib.DownsampledEvent(int((r - N) % n));
  };
  long off = kHeader + 2 * kRecord * N;
  char rec[kRecord];
  for (long r = 0; r < 2 * N; ++r) {
    const MatchableEvent& ev = event(r);
    const long hitsOff = off, partsOff = off + 8L * ev.nhits;
    off = Align8(partsOff + 4L * ev.nParts);
    Record(ev, ev.nhits ? uint64_t(base) + uint64_t(hitsOff) : 0, ev.nParts ? uint64_t(base) + uint64_t(partsOff) : 0,
           rec);
    Put(out, rec, kRecord, path);
  }
  static const char zeros[8] = {};
  for (long r = 0; r < 2 * N; ++r) {
    const MatchableEvent& ev = event(r);
    Put(out, ev.hits, 8UL * ev.nhits, path);
    Put(out, ev.partPdgs, 4UL * ev.nParts, path);
    const long used = 8L * ev.nhits + 4L * ev.nParts;
    Put(out, zeros, size_t(Align8(used) - used), path);
  }
}

HeadTables ChooseHeads(const Library& lib, int H, int L, uint64_t seed) {
  HeadTables t;
  const int N = int(lib.NEvents());
  t.L = std::min(L, N);
  H = std::min(H, N);
  if (H <= 0) return t;
  std::mt19937_64 rng(seed);
  std::vector<double> minDist(size_t(N), 3.4e38);
  std::vector<float> e(static_cast<size_t>(N));
  std::vector<int> flip(static_cast<size_t>(N));
  int next = int(rng() % uint64_t(N));
  auto Vs = std::make_unique<FlippedPotentials>();
  for (int k = 0; k < H; ++k) {
    const MatchableEvent& head = lib.Event(next);
    t.heads.push_back(next);
    *Vs = FlippedPotentials();
    FillPotential(head, *Vs);
    const double norm = head.selfEnergy > 0 ? head.selfEnergy : 1;
    for (int i = 0; i < N; ++i) {
      const MatchableEvent& ev = lib.Event(i);
      float best = 3.4e38f;
      int bf = 0;
      for (int f = 0; f < 4; ++f) {
        const float E = CalcEnergy(Vs->V[f >> 1][f & 1], head, ev);
        if (E < best) {
          best = E;
          bf = f;
        }
      }
      e[size_t(i)] = best;
      flip[size_t(i)] = bf;
      minDist[size_t(i)] = std::min(minDist[size_t(i)], best / norm);
    }
    // Children: the head, then the L - 1 others of lowest energy (index order on ties).
    std::vector<int> order;
    order.reserve(static_cast<size_t>(N));
    for (int i = 0; i < N; ++i)
      if (i != next) order.push_back(i);
    const size_t keep = size_t(std::max(0, t.L - 1));
    std::partial_sort(order.begin(), order.begin() + long(keep), order.end(), [&](int a, int b) {
      return e[size_t(a)] != e[size_t(b)] ? e[size_t(a)] < e[size_t(b)] : a < b;
    });
    std::vector<int> row{next * 4};
    for (size_t c = 0; c < keep; ++c) row.push_back(order[c] * 4 + flip[size_t(order[c])]);
    t.children.push_back(std::move(row));
    // Next head: the event farthest from every head chosen so far.
    minDist[size_t(next)] = -1;
    next = int(std::max_element(minDist.begin(), minDist.end()) - minDist.begin());
  }
  return t;
}

void WriteHeadsFile(const HeadTables& t, const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw cet::exception("LEM") << "cannot write " << path;
  const int H = int(t.heads.size());
  Put(out, &H, 4, path);
  Put(out, &t.L, 4, path);
  Put(out, t.heads.data(), 4UL * size_t(H), path);
  for (const auto& row : t.children) Put(out, row.data(), 4UL * row.size(), path);
}

namespace {
std::vector<std::vector<int>> HoldersOf(const HeadTables& t, int nEvents) {
  std::vector<std::vector<int>> holders(static_cast<size_t>(nEvents));
  for (size_t h = 0; h < t.children.size(); ++h)
    for (int entry : t.children[h]) holders[size_t(entry >> 2)].push_back(int(h));
  return holders;
}
}  // namespace

void WriteHeadsTransposeFile(const HeadTables& t, int nEvents, const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw cet::exception("LEM") << "cannot write " << path;
  const int H = int(t.heads.size());
  Put(out, &H, 4, path);
  Put(out, &nEvents, 4, path);
  Put(out, t.heads.data(), 4UL * size_t(H), path);
  for (const auto& hs : HoldersOf(t, nEvents)) {
    const int c = int(hs.size());
    Put(out, &c, 4, path);
    Put(out, hs.data(), 4UL * hs.size(), path);
  }
}

int UncoveredEvents(const HeadTables& t, int nEvents) {
  int n = 0;
  for (const auto& hs : HoldersOf(t, nEvents)) n += hs.empty();
  return n;
}

std::string VerifyLibraryDir(const std::string& dir, const char* base) {
  std::ostringstream err;
  bool ok = false;
  const std::string mapPath = dir + "/map.bin";
  const std::vector<char> m = ReadAll(mapPath, ok);
  if (!ok) return "cannot read " + mapPath;
  const long len = long(m.size());
  if (len < kHeader) return mapPath + ": offset 0: " + std::to_string(len) + " bytes, shorter than the header";
  const long N = At<int>(m, 0);
  if (N < 0 || kHeader + 2 * kRecord * N > len)
    return mapPath + ": offset 0: N = " + std::to_string(N) + " does not fit " + std::to_string(len) + " bytes";
  const uint64_t lo = uint64_t(base) + uint64_t(kHeader + 2 * kRecord * N), hi = uint64_t(base) + uint64_t(len);
  for (long r = 0; r < 2 * N; ++r) {
    const long off = kHeader + kRecord * r;
    const unsigned nh = At<uint16_t>(m, off), np = At<uint8_t>(m, off + 84);
    const uint64_t ph = At<uint64_t>(m, off + 8), pp = At<uint64_t>(m, off + 88);
    if (nh && (ph < lo || ph % 4 || ph + 8ULL * nh > hi))
      return mapPath + ": offset " + std::to_string(off + 8) + ": hit array outside the file";
    if (np && (pp < lo || pp % 4 || pp + 4ULL * np > hi))
      return mapPath + ": offset " + std::to_string(off + 88) + ": particle array outside the file";
    uint16_t prev = 0;
    for (unsigned k = 0; k < nh; ++k) {
      const long h = long(ph - uint64_t(base)) + 8L * k;
      const float q = At<float>(m, h);
      const uint16_t idx = At<uint16_t>(m, h + 4);
      if (!(q > 0)) return mapPath + ": offset " + std::to_string(h) + ": charge not > 0";
      if (k && idx < prev) return mapPath + ": offset " + std::to_string(h + 4) + ": hits not sorted by cellIdx";
      prev = idx;
    }
  }
  const std::string headsPath = dir + "/heads_map.bin", transPath = dir + "/heads_map_transpose.bin";
  if (!std::filesystem::exists(headsPath)) return "";
  const std::vector<char> h = ReadAll(headsPath, ok);
  if (!ok || h.size() < 8) return headsPath + ": offset 0: shorter than the header";
  const long H = At<int>(h, 0), L = At<int>(h, 4);
  const long hw = long(h.size()) / 4;  // bounds H and L first: their product fits then
  if (H < 0 || L < 0 || H > hw || (H > 0 && L > hw / H) || 8 + 4 * H + 4 * H * L > long(h.size()))
    return headsPath + ": offset 0: " + std::to_string(H) + " heads of " + std::to_string(L) + " do not fit";
  std::vector<std::vector<int>> holders(static_cast<size_t>(N));
  for (long k = 0; k < H; ++k) {
    const int idx = At<int>(h, 8 + 4 * k);
    if (idx < 0 || idx >= N) return headsPath + ": offset " + std::to_string(8 + 4 * k) + ": head index not below N";
    for (long c = 0; c < L; ++c) {
      const long off = 8 + 4 * H + 4 * (L * k + c);
      const int entry = At<int>(h, off);
      if (entry < 0 || (entry >> 2) >= N)
        return headsPath + ": offset " + std::to_string(off) + ": child index not below N";
      holders[size_t(entry >> 2)].push_back(int(k));
    }
  }
  if (!std::filesystem::exists(transPath)) return "";
  const std::vector<char> t = ReadAll(transPath, ok);
  if (!ok || t.size() < 8) return transPath + ": offset 0: shorter than the header";
  if (At<int>(t, 0) != H || At<int>(t, 4) != N)
    return transPath + ": offset 0: header does not match heads_map.bin and map.bin";
  long off = 8;
  for (long k = 0; k < H; ++k, off += 4)
    if (long(t.size()) < off + 4 || At<int>(t, off) != At<int>(h, 8 + 4 * k))
      return transPath + ": offset " + std::to_string(off) + ": head index differs from heads_map.bin";
  for (long i = 0; i < N; ++i) {
    if (long(t.size()) < off + 4) return transPath + ": offset " + std::to_string(off) + ": truncated";
    const long c = At<int>(t, off);
    if (c != long(holders[size_t(i)].size()) || long(t.size()) < off + 4 + 4 * c)
      return transPath + ": offset " + std::to_string(off) + ": count of event " + std::to_string(i) +
             " differs from heads_map.bin";
    for (long k = 0; k < c; ++k)
      if (At<int>(t, off + 4 + 4 * k) != holders[size_t(i)][size_t(k)])
        return transPath + ": offset " + std::to_string(off + 4 + 4 * k) + ": head number differs from heads_map.bin";
    off += 4 + 4 * c;
  }
  if (off != long(t.size())) return transPath + ": offset " + std::to_string(off) + ": trailing bytes";
  return "";
}

}  // namespace lem
