// The built-in flavour mixers: "identity" (every flavour kept) and "swap" (nu_mu -> nu_e and
// anti-nu_mu -> anti-nu_e with probability 1, every other flavour kept).
#pragma once

#include "FluxDrivers/GFlavorMixerI.h"

namespace genie {
namespace flux {

class GFlavorIdentityMixer : public GFlavorMixerI {
public:
  void Config(std::string) override {}
  double Probability(int pdgi, int pdgf, double, double) override { return pdgi == pdgf ? 1 : 0; }
  void PrintConfig(bool verbose = true) override;
};

class GFlavorSwapMixer : public GFlavorMixerI {
public:
  void Config(std::string) override {}
  /// The flavour a neutrino of code pdgi arrives as.
  static int Swapped(int pdgi) { return pdgi == 14 ? 12 : pdgi == -14 ? -12 : pdgi; }
  double Probability(int pdgi, int pdgf, double, double) override { return Swapped(pdgi) == pdgf ? 1 : 0; }
  void PrintConfig(bool verbose = true) override;
};

}  // namespace flux
}  // namespace genie
