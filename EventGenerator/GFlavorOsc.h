// The identity flavour mixer: a neutrino keeps its flavour with probability 1 at every energy and
// distance. Registered with the generator's mixer factory as "evgen::GFlavorOsc" when the library
// loads; no deliverable links it, the flux configuration reaches it by name.
#pragma once

#include <string>

#include "FluxDrivers/GFlavorMixerI.h"

namespace evgen {

class GFlavorOsc : public genie::flux::GFlavorMixerI {
public:
  GFlavorOsc();
  void Config(std::string config) override;
  double Probability(int pdgi, int pdgf, double energy, double dist) override;
  void PrintConfig(bool verbose = true) override;

  void UnityProbMatrix();
  /// Flavour index: 1 νe, 2 νμ, 3 ντ, 4–6 their antineutrinos, 0 ("sterile") for anything else.
  static int PDG2Indx(int pdg);
  static const char* IndxName(int indx);

private:
  static constexpr int kNFlavors = 7;
  double fLastEnergy;
  double fLastDist;
  double fProbMatrix[kNFlavors][kNFlavors];
};

}  // namespace evgen
