// The slice test of the air-shower filter: a long slice with narrow bands of total charge, hit
// count and mean charge per hit, as a bundle of parallel muons leaves it.
#pragma once

namespace air {

struct SliceSummary {
  bool isNoise = false;
  double totalADC = 0;  ///< weighted sum of the hits' ADC values
  double extentZ = 0;   ///< cm
  unsigned nCell = 0;   ///< hits of both views
};

inline bool IsParallelMuonSlice(const SliceSummary& s)
{
  if (s.isNoise) return false;
  if (s.totalADC < 40000 || s.totalADC > 50000) return false;
  if (s.extentZ < 900) return false;
  if (s.nCell < 250 || s.nCell > 300) return false;
  const double mean = s.totalADC / s.nCell;
  return mean >= 140 && mean <= 170;
}

}  // namespace air
