// Random draws distributed as a histogram's contents, from a CLHEP engine (so a module's draws
// come from its own engine, not from ROOT's global generator).
#pragma once

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "CLHEP/Random/RandFlat.h"
#include "TAxis.h"
#include "TH1.h"

class RandHisto {
public:
  explicit RandHisto(CLHEP::HepRandomEngine& engine) : fFlat(engine) {}
  /// Destroys the flat distribution and the cumulative tables (the engine and the histograms
  /// belong to the caller).
  ~RandHisto() { delete fCache; }
  RandHisto(const RandHisto&) = delete;
  RandHisto& operator=(const RandHisto&) = delete;

  /// A value distributed as the contents of bins 1 ... GetNbinsX() of `h` (negative contents count
  /// as empty), uniform within its bin. Without content: the low edge of bin 1.
  /// `Hist` is a ROOT one-dimensional histogram or anything with its bin accessors.
  template <class Hist>
  double GetRandom(const Hist& h)
  {
    const int n = h.GetNbinsX();
    double total = 0;
    for (int i = 1; i <= n; ++i) total += h.GetBinContent(i) > 0 ? h.GetBinContent(i) : 0;
    if (!(total > 0)) return h.GetBinLowEdge(1);
    double u = fFlat.fire() * total;
    for (int i = 1; i <= n; ++i) {
      const double c = h.GetBinContent(i) > 0 ? h.GetBinContent(i) : 0;
      if (u < c) return h.GetBinLowEdge(i) + h.GetBinWidth(i) * (u / c);
      u -= c;
    }
    return h.GetBinLowEdge(n) + h.GetBinWidth(n);
  }

  /// One point (x, y, z) distributed as the in-range contents of a TH1, TH2 or TH3 (the
  /// dimension is the histogram's; unused coordinates are 0), uniform inside the chosen bin;
  /// negative contents count as empty. An empty histogram gives the low edges of its first bins
  /// and draws nothing. Otherwise one draw consumes 1 + dimension flat numbers of the engine: one
  /// chooses the bin (binary search in the cumulative table), then one per axis places the point
  /// in it. The cumulative table of `h` is built at its first draw and kept: the histogram must
  /// not change, nor be deleted, while this object draws from it (histograms read from files do
  /// not change after loading).
  void GetRandom(const TH1* h, double& x, double& y, double& z)
  {
    const Cumulative& c = CumulativeOf(h);
    const int dim = h->GetDimension();
    const TAxis* ax = h->GetXaxis();
    const TAxis* ay = h->GetYaxis();
    const TAxis* az = h->GetZaxis();
    if (c.sums.empty() || !(c.sums.back() > 0)) {
      x = ax->GetBinLowEdge(1);
      y = dim >= 2 ? ay->GetBinLowEdge(1) : 0;
      z = dim >= 3 ? az->GetBinLowEdge(1) : 0;
      return;
    }
    const double u = fFlat.fire() * c.sums.back();
    // The first bin whose cumulative sum exceeds u; empty bins have equal sums and are skipped.
    std::size_t k = std::upper_bound(c.sums.begin(), c.sums.end(), u) - c.sums.begin();
    if (k >= c.sums.size()) k = c.sums.size() - 1;  // u rounded up to the total
    const int i = static_cast<int>(k % c.nx) + 1;
    const int j = static_cast<int>((k / c.nx) % c.ny) + 1;
    const int l = static_cast<int>(k / (static_cast<std::size_t>(c.nx) * c.ny)) + 1;
    x = ax->GetBinLowEdge(i) + ax->GetBinWidth(i) * fFlat.fire();
    y = dim >= 2 ? ay->GetBinLowEdge(j) + ay->GetBinWidth(j) * fFlat.fire() : 0;
    z = dim >= 3 ? az->GetBinLowEdge(l) + az->GetBinWidth(l) * fFlat.fire() : 0;
  }

private:
  /// Running sums of the positive in-range contents, x fastest, then y, then z.
  struct Cumulative {
    int nx = 1, ny = 1;
    std::vector<double> sums;
  };

  const Cumulative& CumulativeOf(const TH1* h)
  {
    if (fCache == nullptr) fCache = new std::unordered_map<const TH1*, Cumulative>;
    auto found = fCache->find(h);
    if (found != fCache->end()) return found->second;
    Cumulative& c = (*fCache)[h];
    const int dim = h->GetDimension();
    c.nx = h->GetNbinsX();
    c.ny = dim >= 2 ? h->GetNbinsY() : 1;
    const int nz = dim >= 3 ? h->GetNbinsZ() : 1;
    if (c.nx < 1 || c.ny < 1 || nz < 1) return c;
    c.sums.reserve(static_cast<std::size_t>(c.nx) * c.ny * nz);
    double sum = 0;
    for (int l = 1; l <= nz; ++l)
      for (int j = 1; j <= c.ny; ++j)
        for (int i = 1; i <= c.nx; ++i) {
          const double v = h->GetBinContent(h->GetBin(i, dim >= 2 ? j : 0, dim >= 3 ? l : 0));
          if (v > 0) sum += v;
          c.sums.push_back(sum);
        }
    return c;
  }

  CLHEP::RandFlat fFlat;
  std::unordered_map<const TH1*, Cumulative>* fCache = nullptr;  ///< owned; tables per histogram
};
