// slicer::SlicerAnaNt: a plain persistent record of one event's slicing: how the simulated
// interactions were shared among the slices, and each slice's spread in plane, time and cell.
// Member by member copy and move. The integer fields start at 0 (the record is persisted, so
// nothing may be left indeterminate); every list starts empty.
#pragma once

#include <vector>

namespace slicer {

class SlicerAnaNt {
public:
  int run = 0, subrun = 0, evt = 0;
  int NumberOfNu = 0, NumberOfGoodNu = 0, NumberOfGoodNuIN = 0, NumberOfGoodNuOUT = 0;
  int NumberOfHitNu = 0, NumberOfNoiseNu = 0, NumberOfSliceNu = 0;
  int NumberOfSlices = 0, NumberOfNoiseSL = 0;

  // Per interaction.
  std::vector<float> nuX, nuY, nuZ, nuE;
  std::vector<int> nupdg, nuCCNC, nuIntType;
  std::vector<double> nuEff, nuPur, nu2Eff, nu2Pur, nu3Eff, nu3Pur;
  // Per slice, then the noise slice.
  std::vector<int> sliceNumMatches, sliceNumHitsX, sliceNumHitsY;
  std::vector<double> noiseEff, noisePur;
  std::vector<int> noiseNumMatches, noiseNumHitsX, noiseNumHitsY;
  // Every interaction of the event.
  std::vector<float> ALLnuX, ALLnuY, ALLnuZ, ALLnuE;
  std::vector<int> ALLnupdg, ALLnuCCNC, ALLnuIntType;
  std::vector<double> ALLnuEff, ALLnuPur, ALLnuVisEsl, ALLnuVisEtot;
  std::vector<int> ALLnuIsNoiseMatch;
  std::vector<unsigned int> ALLnuNumSliceContributed, ALLnuNumSliceMatch;
  // Slice means and spreads (plane, time in ns, X-view cell, Y-view cell).
  std::vector<double> Pave, Tave, CXave, CYave;
  std::vector<double> Psd, Tsd, CXsd, CYsd;
  std::vector<double> PaveNoise, TaveNoise, CXaveNoise, CYaveNoise, PsdNoise, TsdNoise, CXsdNoise, CYsdNoise;
  // Slice extremes.
  std::vector<double> Phi, Plo, Thi, Tlo, CXhi, CXlo, CYhi, CYlo;
  std::vector<double> PhiNoise, PloNoise, ThiNoise, TloNoise, CXhiNoise, CXloNoise, CYhiNoise, CYloNoise;
};

}  // namespace slicer
