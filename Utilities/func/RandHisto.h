// Random draws distributed as a one-dimensional histogram's contents, from a CLHEP engine (so a
// module's draws come from its own engine, not from ROOT's global generator).
#pragma once

#include "CLHEP/Random/RandFlat.h"

class RandHisto {
public:
  explicit RandHisto(CLHEP::HepRandomEngine& engine) : fFlat(engine) {}
  /// Destroys the flat distribution (the engine belongs to the caller).
  ~RandHisto() {}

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

private:
  CLHEP::RandFlat fFlat;
};
