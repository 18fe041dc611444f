// Range-momentum figures of fitted muon tracks against their true momenta: per bin of true
// momentum the bias (median) and the 68 % half-width of (p_range - p_true)/p_true for muons that
// stop inside the detector, and for exiting muons the share whose range momentum is below the
// true one (range gives a lower bound for them).
#pragma once

#include <string>
#include <vector>

namespace bpfit {

class RangeMomentumFigures {
public:
  struct Bin {
    double pLow = 0, pHigh = 0;   ///< GeV/c, [pLow, pHigh)
    unsigned n = 0;
    double bias = 0;              ///< median of (p_range - p_true)/p_true
    double halfWidth68 = 0;       ///< half the central 68 % interval of the same
  };

  /// Bin edges in true momentum (GeV/c), ascending.
  explicit RangeMomentumFigures(std::vector<double> edges = {0.3, 1, 2, 3});

  void AddStopping(double pTrue, double pRange);
  void AddExiting(double pTrue, double pRange);

  std::vector<Bin> StoppingBins() const;
  /// Share of exiting muons with p_range < p_true; 0 when none.
  double ExitingBelowTrue() const;
  unsigned NExiting() const { return fNExit; }

  /// The printed block, between banners.
  std::string Format(unsigned nTracks, unsigned nMatched) const;

private:
  std::vector<double> fEdges;
  std::vector<std::vector<double>> fRel;  ///< per bin
  unsigned fNExit = 0, fNExitBelow = 0;
};

}  // namespace bpfit
