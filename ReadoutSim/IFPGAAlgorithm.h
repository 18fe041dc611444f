// The front-end boards' hit finding: an algorithm takes the simulated amplifier trace of one
// channel over the readout window and returns the raw digits the board would send. The base
// also holds the per-channel thresholds: one fixed value, the run's database thresholds, or
// thresholds drawn from a distribution.
#pragma once

#include <memory>
#include <vector>

#include "RawData/RawDigit.h"
#include "ReadoutSim/CommonParameters.h"

class TH1;
class TH1F;

namespace onyx::dbi {
class RunHistory;
}

namespace rsim {

class IFPGAAlgorithm : public CommonParameters {
public:
  /// Reads the common keys; both threshold sources requested: cet::exception "Configuration".
  /// With "UseRandomThresholds", resolves "ThresholdFile" on FW_SEARCH_PATH and keeps a detached
  /// copy of its histogram "thresholds" ("FileNotOpen", "FatalRootError" otherwise).
  explicit IFPGAAlgorithm(const fhicl::ParameterSet& pset);
  virtual ~IFPGAAlgorithm();

  /// Digits of one trace of fNumClockticksInSpill values whose first digitisation tick is
  /// `firstTick`; the caller sets channels and the simulation mark.
  virtual std::vector<rawdata::RawDigit> ASICToDigits(const double* trace, int firstTick) = 0;
  /// Whether ASICToDigits reads the trace at the digitisation ticks firstTick + k D alone (the
  /// caller then need not finish the ticks between).
  virtual bool ReadsTicksOnly() const { return true; }

  /// Selects the channel whose threshold ThresholdADC returns.
  void SetPlaneAndCell(int plane, int cell)
  {
    fPlane = plane;
    fCell = cell;
  }
  /// The selected channel's map entry with a database or random source, else the fixed value.
  double ThresholdADC() const
  {
    if (fUseDBThresholds || fUseRandomThresholds) return fThresholdMap[fPlane][fCell];
    return fThresholdADC;
  }

  /// Fills the threshold map for the geometry of the current run (random draws on the running
  /// module's engine, or the run history service's thresholds) and, once, the monitoring
  /// histogram "fThresholds" of the file service.
  void FetchThresholds();
  /// The database part of FetchThresholds on a given run history, for planes with the given cell
  /// counts: each threshold, or 4095 when invalid or at most 29. Throws "DatabaseFailure".
  void FetchDBThresholds(onyx::dbi::RunHistory& rh, const std::vector<unsigned>& cellsPerPlane);
  /// Planes and cells of the threshold map (empty with a fixed threshold).
  const std::vector<std::vector<int>>& ThresholdMap() const { return fThresholdMap; }

protected:
  double fThresholdADC = 0;                        ///< fixed threshold (ADC, or match value)
  std::unique_ptr<TH1> fThresholdPDF;              ///< "ThresholdPDF", random thresholds only
  TH1F* fThresholds = nullptr;                     ///< "fThresholds", owned by the file service
  std::vector<std::vector<int>> fThresholdMap;     ///< [plane][cell], ADC counts
  int fPlane = 0;
  int fCell = 0;
};

/// The algorithm "FPGAAlgorithm" names ("DualCorrelatedSampling", "FPGA_MatchedFiltering",
/// "DumpASICOutput"), made from the same table; any other: cet::exception "Configuration"
/// "Unknown FPGA algorithm".
std::unique_ptr<IFPGAAlgorithm> CreateFPGAAlgorithm(const fhicl::ParameterSet& pset);

}  // namespace rsim
