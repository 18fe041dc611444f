// Pulse-shape timing: the start time of a pulse to 1/64 of a sample from four samples (the
// reference sample and three relative to it), by a least-squares fit of a fixed rise-and-fall
// shape at 256 trial start times; common sample triples come from a precomputed lookup table.
// Times inside the fit are in sample periods; TNS returns ns.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>

namespace calib {

/// Fills `exps` with norm × s(t) + base for t = 0..3, the least-squares fit of `obs` to the pulse
/// s starting at `t0` with rise and fall times `riseTime`, `fallTime` (sample periods); sets
/// `base` and returns the amplitude norm.
double GetExpectations(double t0, double riseTime, double fallTime, const int16_t obs[4], double exps[4],
                       double& base);

/// The best start offset o (t0 = o / 64 - 1) for the samples (0, adc1, adc2, adc3); `goodTime`
/// false (and offset 64) when no trial fits or the best lies at either end of the range.
uint8_t ADCShapeFit(int16_t adc1, int16_t adc2, int16_t adc3, double riseTime, double fallTime, bool& goodTime);

/// The pulse maximum of s for rise and fall times r, f.
double PulsePeak(double riseTime, double fallTime);

class ADCShapeFitTable {
public:
  static constexpr int kADC3Max = 400;
  static constexpr int kADC1Min = -10;
  static constexpr int kADC2RelMin = -90;
  static constexpr int kADC2RelMax = 10;
  static constexpr int kNumTableEntries = 8380000;

  /// Reads the whole table from `fname` (tree "shape_lookup", branches "offset" and "good");
  /// throws cet::exception "ADCShapeFitTable" naming the file and the failed condition for a
  /// missing file or tree, a wrong entry count, or entries that disagree with fresh fits for the
  /// detector's pulse shape (a table made for another detector). Large: allocate on the heap.
  ADCShapeFitTable(const std::string& fname, bool isND, bool isMC);

  /// The hit time (ns) for reference-sample time `tns0` (ns): sets goodTime and adcpeak (the
  /// fitted pulse height, or adc3 when the time is not good), and base when the time is good.
  double TNS(double tns0, int16_t adc1, int16_t adc2, int16_t adc3, double& adcpeak, bool& goodTime,
             double& base) const;

  /// Share of TNS calls answered from the table; 0 before any.
  double TableHitFraction() const { return fNHit == 0 ? 0 : double(fNHit) / double(fNHit + fNMiss); }

  /// Index of a sample triple inside the table domain.
  static int Index(int adc1, int adc2, int adc3)
  {
    return 100 * (adc3 * (adc3 - 1) / 2 + 10 * (adc3 + 1) + adc1) + (adc2 - adc3 + 90);
  }
  static bool InDomain(int adc1, int adc2, int adc3)
  {
    return adc3 >= 0 && adc3 < kADC3Max && adc1 >= kADC1Min && adc1 < adc3 && adc2 >= adc3 + kADC2RelMin &&
           adc2 < adc3 + kADC2RelMax;
  }

  /// Sample period, rise and fall time (ns) of the near-detector table and of every other one.
  static constexpr double kNDPeriod = 125, kNDRise = 140, kNDFall = 4500;
  static constexpr double kFDPeriod = 500, kFDRise = 380, kFDFall = 7000;

  double SamplePeriod() const { return fIsND ? kNDPeriod : kFDPeriod; }
  bool IsND() const { return fIsND; }
  bool IsMC() const { return fIsMC; }

private:
  bool fIsND;
  bool fIsMC;
  std::string fFileName;
  double fRise, fFall, fPeak;  // in sample periods; fPeak = PulsePeak(fRise, fFall)
  std::array<uint8_t, kNumTableEntries> fTable;
  std::bitset<kNumTableEntries> fGood;
  mutable int fNHit = 0;
  mutable int fNMiss = 0;
};

}  // namespace calib
