// The summary-variable filter's per-slice values: the copy of the 311-entry name map per slice
// against the slot array that resets only the expression's slots. Both fill the sixteen slice
// variables and evaluate the same formula; the set-up checks that the decisions agree.
#include <cmath>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Filter/func/SelectionExpression.h"
#include "TFormula.h"

namespace {

// The position in this array is the k passed to Value, so reordering the names changes which
// number each variable receives. Both fill loops hard-code the length 16.
const char* kSlice[16] = {"rec.slc.nhit",       "rec.slc.ncalhit",  "rec.slc.nmiphit",   "rec.slc.ncontplanes",
                          "rec.slc.firstplane", "rec.slc.lastplane", "rec.slc.firstcell", "rec.slc.lastcell",
                          "rec.slc.ncellsfromedge", "rec.slc.nnonnoise", "rec.slc.calE", "rec.slc.starttime",
                          "rec.slc.endtime",    "rec.slc.meantime", "rec.slc.boxmin",    "rec.slc.boxmax"};
const std::string kExpression = "rec.slc.calE > 1.2 && rec.slc.nhit > 30";

// Repeats every seven slices: slice 9 with k = 10 gives 2 * 0.3 + 40 = 40.6.
double Value(int slice, int k) { return (slice % 7) * 0.3 + k * 4.0; }

bool DecideWithMap(const filter::SummaryTranslation& t, const TFormula& f, int slice) {
  filter::valMap m = filter::ZEVFilterMap;
  for (int k = 0; k < 16; ++k) m[kSlice[k]] = Value(slice, k);
  std::vector<double> p(t.exprVars.size());
  // Parameters follow the order of exprVars; at() throws if a name is in neither the copied map
  // nor kSlice.
  for (std::size_t k = 0; k < p.size(); ++k) p[k] = m.at(t.exprVars[k]);
  const double r = f.EvalPar(nullptr, p.data());
  // A NaN result counts as a pass, as does any nonzero value.
  return std::isnan(r) || r != 0;
}

// The caller owns v and p and reuses them across slices; p must have one element per entry of
// exprVars, since its size bounds the read loop.
bool DecideWithSlots(filter::SliceValues& v, const TFormula& f, std::vector<double>& p, int slice) {
  v.Reset();
  for (int k = 0; k < 16; ++k) v.Set(kSlice[k], Value(slice, k));
  for (std::size_t k = 0; k < p.size(); ++k) p[k] = v.Parameter(k);
  const double r = f.EvalPar(nullptr, p.data());
  return std::isnan(r) || r != 0;
}

struct Setup {
  filter::SummaryTranslation t = filter::TranslateSummaryExpression(kExpression);
  // Must stay declared after t, because members initialize in declaration order and this reads
  // t.text.
  TFormula f{"form", t.text.c_str()};
  Setup() {
    filter::SliceValues v(t.exprVars);
    std::vector<double> p(t.exprVars.size());
    // A hundred slices cover all seven distinct value sets; one disagreement aborts before any
    // timing.
    for (int s = 0; s < 100; ++s)
      if (DecideWithMap(t, f, s) != DecideWithSlots(v, f, p, s)) std::abort();
  }
};

void BM_MapCopyPerSlice(benchmark::State& state) {
  // Static, so translation, formula construction and the agreement check run once, outside the
  // timed loop.
  static Setup s;
  int slice = 0;
  for (auto _ : state) benchmark::DoNotOptimize(DecideWithMap(s.t, s.f, slice++));
}
BENCHMARK(BM_MapCopyPerSlice);

void BM_SlotsPerSlice(benchmark::State& state) {
  static Setup s;
  // Built once before the loop, so iterations time only the reset, fill and evaluation.
  filter::SliceValues v(s.t.exprVars);
  std::vector<double> p(s.t.exprVars.size());
  int slice = 0;
  for (auto _ : state) benchmark::DoNotOptimize(DecideWithSlots(v, s.f, p, slice++));
}
BENCHMARK(BM_SlotsPerSlice);

}  // namespace
