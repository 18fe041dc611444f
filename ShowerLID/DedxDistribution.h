// The reference dE/dx distributions of one particle hypothesis: one histogram per detector
// region, shower-energy bin and longitudinal plane position, and one per region, energy bin and
// transverse band, read once from one file of the dE/dx library and owned for the job.
#pragma once

#include <memory>
#include <string>

#include "TFile.h"
#include "TH1D.h"
#include "TString.h"
#include "fhiclcpp/ParameterSet.h"

namespace slid {

const int kNumXYRegion = 4;
const int kNumEnergyBin = 11;
const int kNumLongitudinalPlane = 200;
const int kNumTransversePlane = 20;
const double kEnergyBins[kNumEnergyBin + 1] = {0, 0.25, 0.75, 1.25, 1.75, 2.25, 2.75, 3.25, 3.75, 4.25, 4.75, 5.25};

class DedxDistribution {
public:
  DedxDistribution() = default;
  DedxDistribution(const DedxDistribution&) = delete;
  DedxDistribution& operator=(const DedxDistribution&) = delete;

  /// Loads the file "LibraryPath" (environment variables expanded) + the file name under `key`.
  void Initialize(const fhicl::ParameterSet& pset, std::string key);
  /// Loads every histogram of the file; a file that does not open, or a missing histogram,
  /// throws cet::exception "FileNotOpen" naming the file (and the histogram).
  void LoadHistFromFile(std::string path);
  bool LoadDedxHistograms(TFile* file);

  TH1D* GetLongitudinalPlaneHitDedxHist(int r, int e, int p) const { return fLongitudinalPlaneHitDedx[r][e][p].get(); }
  TH1D* GetTransversePlaneCellDedxHist(int r, int e, int t) const { return fTransversePlaneCellDedx[r][e][t].get(); }

  /// Puts one histogram (reference sets made in memory: tests, studies).
  void SetLongitudinalPlaneHitDedxHist(int r, int e, int p, std::unique_ptr<TH1D> h)
  {
    fLongitudinalPlaneHitDedx[r][e][p] = std::move(h);
  }
  void SetTransversePlaneCellDedxHist(int r, int e, int t, std::unique_ptr<TH1D> h)
  {
    fTransversePlaneCellDedx[r][e][t] = std::move(h);
  }

private:
  std::unique_ptr<TH1D> fLongitudinalPlaneHitDedx[kNumXYRegion][kNumEnergyBin][kNumLongitudinalPlane];
  std::unique_ptr<TH1D> fTransversePlaneCellDedx[kNumXYRegion][kNumEnergyBin][kNumTransversePlane];
  std::string fPath;  // the file being read, for the messages
};

/// Prints "LID Dedx File <name> is loaded." and opens the file read-only; the caller owns it.
TFile* LoadHistFromFile(TString name);

}  // namespace slid
