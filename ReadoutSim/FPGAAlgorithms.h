// The three front-end algorithms: dual-correlated sampling (the normal readout), matched
// filtering (least-squares fit of the pulse shape) and a dump of the trace for debugging.
#pragma once

#include "DAQDataFormats/NanoSliceVersionConvention.h"
#include "ReadoutSim/IFPGAAlgorithm.h"

namespace rsim {

/// Triggers when a sample minus the sample L digitisations earlier exceeds the threshold T, and
/// emits the peak when the difference falls below R x T.
class FPGA_DualCorrelatedSampling : public IFPGAAlgorithm {
public:
  /// Adds "FPGA_DCS_LookbackSamples", "FPGA_DCS_RetriggerThreshold",
  /// "FPGA_DCS_NanosliceVersion" and "FPGA_DCS_ThresholdADC".
  explicit FPGA_DualCorrelatedSampling(const fhicl::ParameterSet& pset);
  /// Version 0: one sample, the peak difference; other versions their n samples around the peak,
  /// m before its later sample. An invalid version raises daqdataformats::DataFormatException.
  std::vector<rawdata::RawDigit> ASICToDigits(const double* trace, int firstTick) override;

private:
  int fLookbackSamples;
  double fRetriggerThreshold;
  int fVersion;
};

/// Fits the amplifier's pulse shape at every fine phase of a digitisation period.
class FPGA_MatchedFiltering : public IFPGAAlgorithm {
public:
  /// Adds "FPGA_MatchedFiltering_BaselineTime", "_EndTime" (ns) and "_ThresholdMatchValue".
  explicit FPGA_MatchedFiltering(const fhicl::ParameterSet& pset);
  /// One-sample digits of the fitted amplitude; re-arms below 0.67 x T.
  std::vector<rawdata::RawDigit> ASICToDigits(const double* trace, int firstTick) override;

private:
  double Shape(double t) const;
  double fASICRiseTime;
  double fASICFallTime;
  double fBaselineTime;
  double fEndTime;
};

/// Writes every tick of the trace as a debug message ("SimpleReadout"); returns no digits.
class FPGA_DumpASICOutput : public IFPGAAlgorithm {
public:
  explicit FPGA_DumpASICOutput(const fhicl::ParameterSet& pset);
  std::vector<rawdata::RawDigit> ASICToDigits(const double* trace, int firstTick) override;
  bool ReadsTicksOnly() const override { return false; }
};

}  // namespace rsim
