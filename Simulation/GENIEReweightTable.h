// Per-interaction weights of the generator's systematic knobs at -2, -1, +1 and +2 sigma. The
// four lists always have one entry per knob; a knob never set weighs 1.
#pragma once

#include <vector>

namespace rwgt {

class GENIEReweightTable {
public:
  GENIEReweightTable() = default;

  /// Stores the four weights of knob i, growing the lists (new knobs 1.0) when needed.
  void SetWeights(unsigned int i, double m2, double m1, double p1, double p2);
  unsigned int NShifts() const { return static_cast<unsigned int>(fMinus2Sigma.size()); }
  /// The weights of knob i; require 0 <= i < NShifts().
  double Minus2Sigma(int i) const { return At(fMinus2Sigma, i); }
  double Minus1Sigma(int i) const { return At(fMinus1Sigma, i); }
  double Plus1Sigma(int i) const { return At(fPlus1Sigma, i); }
  double Plus2Sigma(int i) const { return At(fPlus2Sigma, i); }

  std::vector<double> fMinus2Sigma;
  std::vector<double> fMinus1Sigma;
  std::vector<double> fPlus1Sigma;
  std::vector<double> fPlus2Sigma;

private:
  double At(const std::vector<double>& v, int i) const;
};

}  // namespace rwgt
