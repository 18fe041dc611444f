// Costs of the muon removal's framework-free steps on far-detector sizes, each against the literal
// search it replaces: ordering 10^5 digits and matching them to a muon's weighted hits by key
// against a search from the start of the muon-hit list per digit; the parentage of a 10^4-hit
// muon-removed slice among 30 candidates against counting pairs; merging 10^4 electron digits into
// 10^5 main digits against scanning the electron list for every main digit.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <list>
#include <random>
#include <vector>

#include "MuonRemove/art/DigitRemoval.h"
#include "MuonRemove/art/HitKey.h"
#include "MuonRemove/art/ParentMatch.h"

namespace {

struct MuonHit {
  uint16_t plane, cell;
  int32_t tdc;
  double weight;
};

// The channel packs the plane into the high 16 bits and the cell into the low 16: plane 2, cell 5
// gives (2 << 16) | 5 = 131077. The generator is seeded by the caller, so benchmarks passing the
// same n and seed work on the same digits.
std::vector<rawdata::RawDigit> Digits(std::size_t n, unsigned seed)
{
  std::mt19937 rng(seed);
  std::uniform_int_distribution<unsigned> plane(0, 895), cell(0, 383);
  std::uniform_int_distribution<int32_t> tdc(0, 500000);
  std::vector<rawdata::RawDigit> d;
  d.reserve(n);
  for (std::size_t i = 0; i < n; ++i) d.emplace_back((plane(rng) << 16) | cell(rng), 0, std::vector<int16_t>{300, 200, 100}, tdc(rng));
  return d;
}

// A muon through every plane: one hit per plane taken from the digits, weights 0.3.
std::vector<MuonHit> Muon(const std::vector<rawdata::RawDigit>& digits)
{
  std::vector<MuonHit> hits;
  // Every 50th digit becomes a hit, so 100000 digits give 100000 / 50 = 2000 hits, exactly the
  // cap. Each hit copies its digit's plane, cell and TDC, so it matches at least that digit.
  for (std::size_t i = 0; i < digits.size() && hits.size() < 2000; i += 50)
    hits.push_back({uint16_t(digits[i].Channel() >> 16), uint16_t(digits[i].Channel() & 0xFFFF), digits[i].TDC(), 0.3});
  // Stable, so hits sharing a plane and cell keep the order of the digits they came from.
  std::stable_sort(hits.begin(), hits.end(), [](const MuonHit& a, const MuonHit& b) {
    return a.plane != b.plane ? a.plane < b.plane : a.cell < b.cell;
  });
  return hits;
}

uint16_t Plane(const rawdata::RawDigit& d) { return uint16_t(d.Channel() >> 16); }
uint16_t Cell(const rawdata::RawDigit& d) { return uint16_t(d.Channel() & 0xFFFF); }

// With the plane in the high bits, comparing channels as plain numbers compares planes first and
// cells second. The result holds positions in the digit list; the digits themselves are not moved.
std::vector<std::size_t> Order(const std::vector<rawdata::RawDigit>& digits)
{
  std::vector<uint32_t> keys;
  keys.reserve(digits.size());
  for (const auto& d : digits) keys.push_back(d.Channel());
  return murem::StableOrder(keys);
}

// The index is built inside this function, so its cost is part of every timed iteration. The
// returned count of dropped or reduced digits gives the benchmark a result that depends on the
// whole loop.
std::size_t MatchByKey(const std::vector<rawdata::RawDigit>& digits, const std::vector<std::size_t>& order,
                       const std::vector<MuonHit>& muon)
{
  murem::MuonHitIndex index;
  for (const MuonHit& h : muon) index.Add(h.plane, h.cell, h.tdc, h.weight);
  std::size_t changed = 0;
  for (const std::size_t i : order) {
    const auto& d = digits[i];
    if (murem::Judge(index.Weights(Plane(d), Cell(d), d.TDC()), d.ADC(), 20).kind != murem::DigitFate::kKeep) ++changed;
  }
  return changed;
}

// Ordering and matching together, as the producer does them (its calibrated hits aside).
void BM_OrderAndMatchByKey(benchmark::State& state)
{
  const auto digits = Digits(100000, 1);
  const auto muon = Muon(digits);
  for (auto _ : state) benchmark::DoNotOptimize(MatchByKey(digits, Order(digits), muon));
}
BENCHMARK(BM_OrderAndMatchByKey)->Unit(benchmark::kMillisecond);

// The order is computed before the timed loop, so the difference from BM_OrderAndMatchByKey is the
// cost of ordering.
void BM_MatchByKey(benchmark::State& state)
{
  const auto digits = Digits(100000, 1);
  const auto muon = Muon(digits);
  const auto order = Order(digits);
  for (auto _ : state) benchmark::DoNotOptimize(MatchByKey(digits, order, muon));
}
BENCHMARK(BM_MatchByKey)->Unit(benchmark::kMillisecond);

// Visits the same digits in the same order as BM_MatchByKey, but compares each with the whole muon
// list: 100000 digits times 2000 hits is 2 * 10^8 comparisons per iteration.
void BM_MatchFromStart(benchmark::State& state)
{
  const auto digits = Digits(100000, 1);
  const auto muon = Muon(digits);
  const auto order = Order(digits);
  for (auto _ : state) {
    std::size_t changed = 0;
    std::vector<double> w;
    for (const std::size_t i : order) {
      const auto& d = digits[i];
      // Clearing keeps the capacity, so the scan is not charged with a fresh allocation for each
      // digit that matches.
      w.clear();
      for (const MuonHit& h : muon)
        if (h.plane == Plane(d) && h.cell == Cell(d) && h.tdc == d.TDC()) w.push_back(h.weight);
      if (murem::Judge(w, d.ADC(), 20).kind != murem::DigitFate::kKeep) ++changed;
    }
    benchmark::DoNotOptimize(changed);
  }
}
BENCHMARK(BM_MatchFromStart)->Unit(benchmark::kMillisecond);

struct ParentSetup {
  murem::SliceHits mr;
  std::vector<murem::SliceHits> full;
  std::vector<uint64_t> keys;
  std::vector<uint16_t> planes;
  ParentSetup()
  {
    std::mt19937 rng(2);
    std::uniform_int_distribution<int32_t> tdc(0, 500000);
    std::uniform_int_distribution<unsigned> cell(0, 383);
    auto fill = [&](murem::SliceHits& s, std::size_t n, unsigned p0, unsigned p1) {
      s.minPlane = p0;
      s.maxPlane = p1;
      for (std::size_t i = 0; i < n; ++i) {
        // Hits cycle through the planes from p0 to p1 inclusive: for 100 to 700 the period is 601,
        // so hit 600 is in plane 700 and hit 601 is back in plane 100.
        const uint16_t p = uint16_t(p0 + i % (p1 - p0 + 1));
        s.keys.push_back(murem::HitKey(p, uint16_t(cell(rng)), tdc(rng)));
        s.planes.push_back(p);
      }
    };
    fill(mr, 10000, 100, 700);
    full.resize(30);
    // The first plane moves up by 5 per candidate, from 50 for the first to 50 + 5 * 29 = 195 for
    // the last, so the candidates all overlap the slice's 100 to 700 range.
    for (std::size_t s = 0; s < full.size(); ++s) fill(full[s], 10000, 50 + 5 * unsigned(s), 750);
    // The muon-removed slice's hits are mostly the first candidate's.
    for (std::size_t i = 0; i < 9000; ++i) full[0].keys[i] = mr.keys[i], full[0].planes[i] = mr.planes[i];
    keys = mr.keys;
    planes = mr.planes;
  }
};

void BM_ParentByHashedKeys(benchmark::State& state)
{
  const ParentSetup s;
  for (auto _ : state) benchmark::DoNotOptimize(murem::MatchToParent(s.mr, s.full, s.keys, s.planes));
}
BENCHMARK(BM_ParentByHashedKeys)->Unit(benchmark::kMillisecond);

// Compares every slice key with every key of each candidate: 10000 * 10000 * 30 = 3 * 10^9
// comparisons, which is why it is registered for a single iteration.
void BM_ParentByCountingPairs(benchmark::State& state)
{
  const ParentSetup s;
  for (auto _ : state) {
    int best = -5;
    float bestPur = -1;
    for (std::size_t c = 0; c < s.full.size(); ++c) {
      unsigned long pairs = 0;
      // Counts pairs, not distinct keys: a key held twice on both sides adds 4. The first
      // candidate shares at least the 9000 copied keys, so its ratio is at least 9000 / 10000 =
      // 0.9.
      for (const uint64_t a : s.mr.keys)
        for (const uint64_t b : s.full[c].keys) pairs += a == b;
      const float pur = float(pairs) / float(s.mr.keys.size());
      // The strict comparison keeps the earliest candidate on a tie, and starting from -1 lets a
      // candidate with ratio 0 be chosen.
      if (pur > bestPur) bestPur = pur, best = int(c);
    }
    benchmark::DoNotOptimize(best);
  }
}
BENCHMARK(BM_ParentByCountingPairs)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MergeByChannelIndex(benchmark::State& state)
{
  const auto mains = Digits(100000, 3), electrons = Digits(10000, 4);
  for (auto _ : state) benchmark::DoNotOptimize(murem::MergeDigitLists(mains, electrons));
}
BENCHMARK(BM_MergeByChannelIndex)->Unit(benchmark::kMillisecond);

void BM_MergeByScanning(benchmark::State& state)
{
  const auto mains = Digits(100000, 3), electrons = Digits(10000, 4);
  for (auto _ : state) {
    // A list, so that erasing a matched electron digit leaves the others in place and in order.
    // Once erased it cannot be added again: it goes into the first main digit of its channel only.
    std::list<const rawdata::RawDigit*> left;
    for (const auto& e : electrons) left.push_back(&e);
    std::vector<rawdata::RawDigit> out;
    for (const auto& m : mains) {
      rawdata::RawDigit copy(m);
      for (auto it = left.begin(); it != left.end();) {
        if ((*it)->Channel() == m.Channel()) {
          // Only sample 0 takes the sum. With the samples 300, 200, 100 used here, one match gives
          // 600, 200, 100, and a second electron digit on the same channel raises sample 0 to 900.
          copy.SetADC(0, murem::ToSample(float(copy.ADC(0) + (*it)->ADC(0))));
          it = left.erase(it);
        }
        else
          ++it;
      }
      out.push_back(copy);
    }
    // Electron digits whose channel no main digit has are appended after the mains, in their input
    // order.
    for (const auto* e : left) out.push_back(*e);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_MergeByScanning)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
