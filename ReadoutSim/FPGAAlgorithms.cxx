#include "ReadoutSim/FPGAAlgorithms.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Utilities/func/Assert.h"

#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace rsim {

namespace {
// One table of the readout-format versions for every call.
const daqdataformats::NanoSliceVersionConvention& Convention()
{
  static const daqdataformats::NanoSliceVersionConvention convention;
  return convention;
}

int16_t ToADC(double v) { return static_cast<int16_t>(static_cast<int>(v)); }
}  // namespace

// ---- dual-correlated sampling ----

FPGA_DualCorrelatedSampling::FPGA_DualCorrelatedSampling(const fhicl::ParameterSet& pset)
  : IFPGAAlgorithm(pset),
    fLookbackSamples(pset.get<int>("FPGA_DCS_LookbackSamples")),
    fRetriggerThreshold(pset.get<double>("FPGA_DCS_RetriggerThreshold")),
    fVersion(pset.get<int>("FPGA_DCS_NanosliceVersion"))
{
  fThresholdADC = pset.get<double>("FPGA_DCS_ThresholdADC");
}

std::vector<rawdata::RawDigit> FPGA_DualCorrelatedSampling::ASICToDigits(const double* trace, int firstTick)
{
  const double T = ThresholdADC();
  const int n = static_cast<int>(Convention().getNSamples(fVersion));
  const int m = static_cast<int>(Convention().getNPretriggeredSamples(fVersion));
  const int D = fNumClockticksPerDigitization, N = fNumClockticksInSpill, L = fLookbackSamples;
  const int iMin = std::max(m - L, 0) * D + firstTick;
  const int iMax = N + (m - n - L + 1) * D;

  std::vector<rawdata::RawDigit> digits;
  bool triggered = false;
  double peak = 0;
  int peakTick = 0;
  auto emit = [&] {
    rawdata::RawDigit& digit = digits.emplace_back();
    digit.SetVersion(static_cast<uint8_t>(fVersion));
    digit.SetTDC(4 * peakTick);
    if (fVersion == 0) {
      digit.SetADC(0, ToADC(peak));
      return;
    }
    for (int k = L - m, s = 0; k < L - m + n; ++k, ++s) {
      const int idx = peakTick + k * D;
      ONYX_ASSERT(idx >= 0 && idx < fNumClockticksInSpill);
      digit.SetADC(s, ToADC(trace[idx]));
    }
  };
  for (int i = iMin; i < iMax; i += D) {
    const double d = trace[i + L * D] - trace[i];
    if (d > T)
      triggered = true;
    else if (triggered && d < fRetriggerThreshold * T) {
      emit();
      triggered = false;
      peak = 0;
      peakTick = 0;
    }
    if (triggered && d > peak) {
      peak = d;
      peakTick = i;
    }
  }
  return digits;
}

// ---- matched filtering ----

FPGA_MatchedFiltering::FPGA_MatchedFiltering(const fhicl::ParameterSet& pset)
  : IFPGAAlgorithm(pset),
    fASICRiseTime(CommonParameters::fASICRiseTime),
    fASICFallTime(CommonParameters::fASICFallTime),
    fBaselineTime(pset.get<double>("FPGA_MatchedFiltering_BaselineTime")),
    fEndTime(pset.get<double>("FPGA_MatchedFiltering_EndTime"))
{
  fThresholdADC = pset.get<double>("FPGA_MatchedFiltering_ThresholdMatchValue");
}

double FPGA_MatchedFiltering::Shape(double t) const
{
  if (t < 0) return 0;
  const double r = fASICRiseTime, f = fASICFallTime;
  const double x = r / (r + f);
  const double peak = std::pow(x, r / f) - std::pow(x, r / f + 1);
  return (1 - std::exp(-t / r)) * std::exp(-t / f) / peak;
}

std::vector<rawdata::RawDigit> FPGA_MatchedFiltering::ASICToDigits(const double* trace, int firstTick)
{
  const double T = ThresholdADC();
  const int D = fNumClockticksPerDigitization, N = fNumClockticksInSpill;
  const int Wb = D * std::max(1, static_cast<int>((0 - fBaselineTime) / fClocktick / D));
  const int Wm = D * std::max(2, static_cast<int>(fEndTime / fClocktick / D));

  // The template at every fine phase, and its squared norm: the same for every tick.
  std::vector<std::vector<double>> shape(D);
  std::vector<double> norm(D, 0);
  for (int phi = 0; phi < D; ++phi)
    for (int k = 0; k < Wm; k += D) {
      const double s = Shape((k - phi) * fClocktick);
      shape[phi].push_back(s);
      norm[phi] += s * s;
    }

  std::vector<rawdata::RawDigit> digits;
  bool triggered = false;
  double peak = 0;
  int peakTick = 0;
  for (int i = firstTick; i < N - Wb - Wm; i += D) {
    double b = 0;
    int nb = 0;
    for (int j = 0; j < Wb; j += D, ++nb) b += trace[i + j];
    b /= nb;
    for (int phi = 0; phi < D; ++phi) {
      double sum = 0;
      for (int k = 0, s = 0; k < Wm; k += D, ++s) sum += (trace[i + Wb + k] - b) * shape[phi][s];
      const double a = norm[phi] > 0 ? sum / norm[phi] : 0;
      if (a > T)
        triggered = true;
      else if (triggered && a < 0.67 * T) {
        rawdata::RawDigit& digit = digits.emplace_back();
        digit.SetADC(0, ToADC(peak));
        digit.SetTDC(4 * peakTick);
        triggered = false;
        peak = 0;
        peakTick = 0;
      }
      if (triggered && a > peak) {
        peak = a;
        peakTick = i + Wb + phi;
      }
    }
  }
  return digits;
}

// ---- dump ----

FPGA_DumpASICOutput::FPGA_DumpASICOutput(const fhicl::ParameterSet& pset) : IFPGAAlgorithm(pset)
{
  fUseDBThresholds = false;
  fThresholdADC = 0;
}

std::vector<rawdata::RawDigit> FPGA_DumpASICOutput::ASICToDigits(const double* trace, int)
{
  if (mf::isDebugEnabled())
    for (int k = 0; k < fNumClockticksInSpill; ++k) LOG_DEBUG("SimpleReadout") << k * fClocktick << " " << trace[k];
  return {};
}

}  // namespace rsim
