#include "EventGenerator/GFlavorOsc.h"

#include "FluxDrivers/GFlavorMixerFactory.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

GFLAVORMIXERREG4(evgen, GFlavorOsc, "evgen::GFlavorOsc", evgen_GFlavorOsc)

namespace evgen {

GFlavorOsc::GFlavorOsc() : fLastEnergy(-999.0), fLastDist(-999.0) { UnityProbMatrix(); }

void GFlavorOsc::Config(std::string config) {
  mf::LogInfo("GFlavorOsc") << "GFlavorOsc::Config \"" << config << "\"";
}

void GFlavorOsc::PrintConfig(bool) { mf::LogInfo("GFlavorOsc") << "GFlavorOsc::PrintConfig():"; }

void GFlavorOsc::UnityProbMatrix() {
  for (int i = 0; i < kNFlavors; ++i)
    for (int j = 0; j < kNFlavors; ++j) fProbMatrix[i][j] = i == j ? 1.0 : 0.0;
}

int GFlavorOsc::PDG2Indx(int pdg) {
  switch (pdg) {
    case 12: return 1;
    case 14: return 2;
    case 16: return 3;
    case -12: return 4;
    case -14: return 5;
    case -16: return 6;
    default: return 0;
  }
}

const char* GFlavorOsc::IndxName(int indx) {
  static const char* const names[kNFlavors] = {"sterile", "nu_e", "nu_mu", "nu_tau", "nu_e_bar", "nu_mu_bar",
                                               "nu_tau_bar"};
  return indx >= 0 && indx < kNFlavors ? names[indx] : names[0];
}

double GFlavorOsc::Probability(int pdgi, int pdgf, double energy, double dist) {
  if (energy != fLastEnergy || dist != fLastDist) {
    fLastEnergy = energy;
    fLastDist = dist;
    UnityProbMatrix();
    mf::LogInfo("GFlavorOsc") << " new energy " << energy << " or distance " << dist;
  }
  const double prob = fProbMatrix[PDG2Indx(pdgi)][PDG2Indx(pdgf)];
  mf::LogInfo("GFlavorOsc") << "saw " << pdgi << " => " << pdgf << " E=" << energy << " dist=" << dist
                            << " prob=" << prob;
  return prob;
}

}  // namespace evgen
