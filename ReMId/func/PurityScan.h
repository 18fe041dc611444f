// The efficiency of a selection "value >= cut" at a required purity, from the binned values of
// the signal and the background events: of the cuts at the bin edges, the loosest whose purity
// reaches the requirement (the efficiency falls as the cut rises, so it is the highest efficiency
// at that purity); the cut named is that of the lowest filled bin selected. Bins below `firstBin` (the "no value" entries) are never selected; the
// efficiency's denominator counts every signal entry, under- and overflow included.
#pragma once

#include <cstddef>
#include <vector>

namespace remid {

struct PurityPoint {
  bool found = false;      ///< some cut reaches the purity
  std::size_t bin = 0;     ///< the first selected bin
  double signal = 0, background = 0;  ///< selected counts
  double signalTotal = 0;  ///< every signal entry
  double Efficiency() const { return signalTotal > 0 ? signal / signalTotal : 0; }
  double Purity() const { return signal + background > 0 ? signal / (signal + background) : 0; }
};

/// `signal` and `background` hold the same bins (index 0 the underflow, the last the overflow).
inline PurityPoint EfficiencyAtPurity(const std::vector<double>& signal, const std::vector<double>& background,
                                      std::size_t firstBin, double purity)
{
  PurityPoint p;
  for (double s : signal) p.signalTotal += s;
  double s = 0, b = 0;
  const std::size_t n = signal.size() < background.size() ? signal.size() : background.size();
  // From the tightest cut down, keeping the loosest that still reaches the purity.
  for (std::size_t i = n; i-- > firstBin;) {
    if (signal[i] == 0 && background[i] == 0) continue;  // the same selection as the bin above
    s += signal[i];
    b += background[i];
    if (s >= purity * (s + b)) {
      p.found = true;
      p.bin = i;
      p.signal = s;
      p.background = b;
    }
  }
  return p;
}

}  // namespace remid
