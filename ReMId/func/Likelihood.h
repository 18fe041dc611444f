// The muon and pion likelihood histograms of the muon identification: two-dimensional histograms
// of remaining range (x, cm) and a measured quantity (y), normalised per x column to P(y | x).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "TH2D.h"

namespace remid {

class LikelihoodHist {
public:
  /// Reads histogram `name` from `file` and normalises it. A file that cannot be opened, a
  /// missing histogram or one without any content throws cet::exception "RecoMuon" naming both.
  static LikelihoodHist FromFile(const std::string& file, const std::string& name);
  /// Takes a copy of `h` and normalises it.
  explicit LikelihoodHist(const TH2D& h);

  /// Bin pair of (x, y): below an axis gives bin 1, at or above its upper edge the last bin.
  static void Get2DHistoBins(const TH2D& h, double x, double y, int& xbin, int& ybin);
  /// P(y | x); an empty bin counts as 1 / (its column's total before normalisation), and a
  /// column that was empty as 1 / (the histogram's total content). `maxXBin` > 0 caps the x bin.
  double Probability(double x, double y, int maxXBin = 0) const;

  const TH2D& Hist() const { return *fHist; }
  const std::vector<double>& Norms() const { return fNorms; }

private:
  std::shared_ptr<TH2D> fHist;
  std::vector<double> fNorms;  ///< column totals, entry i - 1 for x bin i
  double fTotal = 0;
};

}  // namespace remid
