// Settings of the engine that physics lists and macro commands change before initialisation.
#pragma once

#include <map>
#include <string>

namespace g4lite {

struct Config {
  /// Production range cut (mm) of gamma, e-, e+, proton.
  double cutRange[4] = {0.7, 0.7, 0.7, 0.7};
  /// Maximum step (mm) of charged particles per material name; other materials: none.
  std::map<std::string, double> maxStep = {{"Scintillator", 10.0}};
  /// Largest fraction of the residual range one step may use, and the range below which a
  /// particle is stepped to its end in one go (mm): 1 mm for e+-, 0.1 mm for heavier particles.
  double rangeFraction = 0.2;
  double finalRange = 0.1;
  double finalRangeElectrons = 1.0;
  /// Verbosity of /run/verbose, /event/verbose, /tracking/verbose.
  int runVerbose = 0, eventVerbose = 0, trackingVerbose = 0;

  static Config& Instance();
};

}  // namespace g4lite
