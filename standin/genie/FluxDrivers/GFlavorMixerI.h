// Interface of a neutrino flavour mixer: the probability that a neutrino produced as pdgi arrives
// as pdgf at energy (GeV) after distance (m).
#pragma once

#include <string>

namespace genie {
namespace flux {

class GFlavorMixerI {
public:
  GFlavorMixerI() = default;
  virtual ~GFlavorMixerI() = default;
  /// Configures the mixer from a free-form string (each mixer documents its own).
  virtual void Config(std::string config) = 0;
  virtual double Probability(int pdgi, int pdgf, double energy, double dist) = 0;
  virtual void PrintConfig(bool verbose = true) = 0;
};

}  // namespace flux
}  // namespace genie
