// A flavour mixer that lives only in its own library, loaded by the generator through its
// manifest: nu_mu arrives as nu_mu or nu_e with probability 1/2 each.
#include "FluxDrivers/GFlavorMixerFactory.h"

namespace genietest {

class GFlavorTestMixer : public genie::flux::GFlavorMixerI {
public:
  void Config(std::string) override {}
  double Probability(int pdgi, int pdgf, double, double) override {
    if (pdgi == 14) return pdgf == 14 || pdgf == 12 ? 0.5 : 0;
    return pdgi == pdgf ? 1 : 0;
  }
  void PrintConfig(bool) override {}
};

}  // namespace genietest

GFLAVORMIXERREG4(genietest, GFlavorTestMixer, "genietest::GFlavorTestMixer", genietest_GFlavorTestMixer)
