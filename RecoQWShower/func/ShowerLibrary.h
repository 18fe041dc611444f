// The shower builder's reference data: the per-hypothesis dE/dx histogram library (longitudinal
// "ht_r_e_l" and transverse "httrans_r_e_t" tables) and the five shower networks. Loaded once per
// job; every histogram is detached from its file and owned here.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "TH1D.h"
#include "TMultiLayerPerceptron.h"

namespace qwshower {

constexpr int kNRegions = 4;
constexpr int kNEnergyBins = 11;
constexpr int kNLongPositions = 200;
constexpr int kNTransBands = 20;
/// The hypothesis without reference histograms.
constexpr int kHadron = 4;

/// Library file of hypothesis h (empty for the hadron).
const std::string& DedxLibraryFile(int h);

/// The five networks, in the order they are built.
enum ShowerNetwork { kMlpShape = 0, kMlpShapeNoCos, kMlpShapeElec, kMlpShapeE, kMlpShapeENoCos, kNNetworks };
/// Layout and weight file of a network.
const std::string& NetworkLayout(ShowerNetwork n);
const std::string& NetworkWeightFile(ShowerNetwork n);

/// Throws cet::exception "BAD DETID" naming `file`:`line` unless detid is 1 (near), 2 (far) or 3 (ROZI).
void CheckDetector(int detid, const char* file, int line);

class ShowerLibrary {
public:
  /// Expands `libraryPath` (environment variables), appends every file name of the library and
  /// loads the tables, printing "PID Dedx File <name> is loaded." per file. A file or histogram
  /// that is missing throws cet::exception "FileNotOpen" naming it.
  void LoadDedxHistograms(int detid, const std::string& libraryPath);
  /// Builds the five networks on an empty input-declaring tree and loads their weights; a missing
  /// or short weight file throws cet::exception "FileNotOpen" naming it.
  void LoadTreeWeights(int detid, const std::string& libraryPath);

  /// Puts one longitudinal histogram (synthetic libraries of tests and studies); the tables of
  /// that hypothesis are created empty first when needed.
  void SetPlaneDedx(int h, int r, int e, int l, std::unique_ptr<TH1D> hist);

  bool HasDedx() const { return fHasDedx; }
  /// Longitudinal histogram [r][e][l] of hypothesis h; nullptr for the hadron or before loading.
  const TH1D* PlaneDedx(int h, int r, int e, int l) const;
  /// Transverse histogram [r][e][t] of hypothesis h; nullptr for the hadron or before loading.
  const TH1D* TransDedx(int h, int r, int e, int t) const;
  /// Network n; nullptr before LoadTreeWeights.
  const TMultiLayerPerceptron* Network(ShowerNetwork n) const { return fNetworks[n].get(); }

private:
  std::array<std::vector<std::unique_ptr<TH1D>>, 12> fPlane, fTrans;
  std::array<std::unique_ptr<TMultiLayerPerceptron>, kNNetworks> fNetworks;
  bool fHasDedx = false;
};

}  // namespace qwshower
