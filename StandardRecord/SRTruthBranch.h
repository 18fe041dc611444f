// zev::SRTruthBranch: the truth of the slice.
#pragma once

#include <vector>

#include "StandardRecord/SRCosmic.h"
#include "StandardRecord/SRGenerator.h"
#include "StandardRecord/SRGenieWeights.h"
#include "StandardRecord/SRGlobalTruth.h"
#include "StandardRecord/SRNeutrino.h"

namespace zev {

class SRTruthBranch {
 public:
  /// Missing input: the fields set here take their missing-input values; every other field keeps its value.
  void setDefault() {
    faveidxeff = -5;
    faveidxenergy = -5;
    faveidxpur = -5;
    faveidxeffpur = -5;
    faveidxeffthenpur = -5;
  }

  std::vector<SRNeutrino> nu;  ///< the slice's favourite neutrino interaction by deposited energy, at most one entry
  std::vector<SRCosmic> cosmic;  ///< the slice's favourite cosmic-ray primary by deposited energy, at most one entry
  std::vector<SRGenerator> gen;  ///< generator description of the favourite neutrino interaction (filled on request)
  std::vector<SRNeutrino> allnus;  ///< every neutrino interaction with energy in the slice, the favourite first (filled on request)
  std::vector<SRCosmic> allcosmics;  ///< every cosmic-ray primary with energy in the slice (filled on request)
  std::vector<SRGenerator> allgen;  ///< generator description of every neutrino interaction of allnus (filled on request)
  short faveidxeff = 0;  ///< index of the favourite interaction by efficiency
  short faveidxenergy = 0;  ///< index of the favourite interaction by deposited energy
  short faveidxpur = 0;  ///< index of the favourite interaction by purity
  short faveidxeffpur = 0;  ///< index of the favourite interaction by efficiency times purity
  short faveidxeffthenpur = 0;  ///< index of the favourite interaction by efficiency, then purity
  short nnu = 0;  ///< number of elements of nu
  short ncosmic = 0;  ///< number of elements of cosmic
  short ngen = 0;  ///< number of elements of gen
  short nallnus = 0;  ///< number of elements of allnus
  short nallcosmics = 0;  ///< number of elements of allcosmics
  short nallgen = 0;  ///< number of elements of allgen
  SRGlobalTruth global;  ///< truth of the whole event
  std::vector<SRGenieWeights> rwgt;  ///< generator reweighting weights of the favourite neutrino interaction, one entry per knob
};

}  // namespace zev
