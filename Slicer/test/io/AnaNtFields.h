// Every field of slicer::SlicerAnaNt by kind, for tests that fill and compare records field by
// field, and a filled record whose values differ per field and per event.
#pragma once

#include <string>

#include "Slicer/SlicerAnaNt.h"

#define SLICERANANT_INTS(X)                                                                                     \
  X(run) X(subrun) X(evt) X(NumberOfNu) X(NumberOfGoodNu) X(NumberOfGoodNuIN) X(NumberOfGoodNuOUT) X(NumberOfHitNu) \
      X(NumberOfNoiseNu) X(NumberOfSliceNu) X(NumberOfSlices) X(NumberOfNoiseSL)
#define SLICERANANT_FLOAT_LISTS(X) X(nuX) X(nuY) X(nuZ) X(nuE) X(ALLnuX) X(ALLnuY) X(ALLnuZ) X(ALLnuE)
#define SLICERANANT_INT_LISTS(X)                                                                              \
  X(nupdg) X(nuCCNC) X(nuIntType) X(sliceNumMatches) X(sliceNumHitsX) X(sliceNumHitsY) X(noiseNumMatches)        \
      X(noiseNumHitsX) X(noiseNumHitsY) X(ALLnupdg) X(ALLnuCCNC) X(ALLnuIntType) X(ALLnuIsNoiseMatch)
#define SLICERANANT_UINT_LISTS(X) X(ALLnuNumSliceContributed) X(ALLnuNumSliceMatch)
#define SLICERANANT_DOUBLE_LISTS(X)                                                                               \
  X(nuEff) X(nuPur) X(nu2Eff) X(nu2Pur) X(nu3Eff) X(nu3Pur) X(noiseEff) X(noisePur) X(ALLnuEff) X(ALLnuPur)        \
      X(ALLnuVisEsl) X(ALLnuVisEtot) X(Pave) X(Tave) X(CXave) X(CYave) X(Psd) X(Tsd) X(CXsd) X(CYsd) X(PaveNoise)  \
          X(TaveNoise) X(CXaveNoise) X(CYaveNoise) X(PsdNoise) X(TsdNoise) X(CXsdNoise) X(CYsdNoise) X(Phi) X(Plo)  \
              X(Thi) X(Tlo) X(CXhi) X(CXlo) X(CYhi) X(CYlo) X(PhiNoise) X(PloNoise) X(ThiNoise) X(TloNoise)         \
                  X(CXhiNoise) X(CXloNoise) X(CYhiNoise) X(CYloNoise)
#define SLICERANANT_LISTS(X) \
  SLICERANANT_FLOAT_LISTS(X) SLICERANANT_INT_LISTS(X) SLICERANANT_UINT_LISTS(X) SLICERANANT_DOUBLE_LISTS(X)

namespace slicertest {

/// Field k (in the order above) of event e: ints k + 100 e; list k holds k % 3 + 1 values
/// k + e, k + e + 0.25, ... (whole numbers for the integer lists).
inline slicer::SlicerAnaNt FilledRecord(int e)
{
  slicer::SlicerAnaNt r;
  int k = 0;
#define FILL_INT(f) r.f = k++ + 100 * e;
  SLICERANANT_INTS(FILL_INT)
#undef FILL_INT
  k = 0;
#define FILL_LIST(f)                                                                       \
  for (int i = 0; i <= k % 3; ++i)                                                         \
    r.f.push_back(static_cast<decltype(r.f)::value_type>(k + e + (std::is_floating_point_v<decltype(r.f)::value_type> ? 0.25 * i : i))); \
  ++k;
  SLICERANANT_LISTS(FILL_LIST)
#undef FILL_LIST
  return r;
}

/// The names of the fields that differ between a and b (empty when they are equal).
inline std::string Differences(const slicer::SlicerAnaNt& a, const slicer::SlicerAnaNt& b)
{
  std::string out;
#define CMP(f) \
  if (!(a.f == b.f)) out += std::string(out.empty() ? "" : " ") + #f;
  SLICERANANT_INTS(CMP)
  SLICERANANT_LISTS(CMP)
#undef CMP
  return out;
}

}  // namespace slicertest
