// Electronic noise of one front-end channel: an avalanche photodiode on a charge-sensitive
// shaping amplifier. Noise values (photo-electrons at the amplifier output) are the sum of two
// correlated Gaussian components, current noise (leakage current x gain x excess noise) and
// voltage noise (amplifier input noise on the detector capacitance), each scaled so that its
// spread after dual-correlated sampling over the front end's look-back equals the equivalent
// noise charge of the physical parameters. Also gives the nominal threshold, four times the
// spread of dual-correlated-sampled noise in ADC counts.
#pragma once

#include <vector>

#include "ReadoutSim/CommonParameters.h"

namespace CLHEP {
class RandGaussQ;
}

namespace rsim {

class NoiseMaker : public CommonParameters {
public:
  /// Reads the common keys, then "NumNormSamples", "VoltageNoiseDensity" (nV/sqrt(Hz)),
  /// "DetectorCapacitance" (pF), "LeakageCurrent" (nA), "Gain" and "FPGA_DCS_LookbackSamples";
  /// all required. "NumNormSamples" not above the look-back would leave the normalisation
  /// without samples: cet::exception "Configuration".
  explicit NoiseMaker(const fhicl::ParameterSet& pset);
  virtual ~NoiseMaker();

  /// Next value of one component (photo-electrons), one Gaussian draw; initialises first when
  /// needed. The recursion state is shared by all channels: each continues the last sequence.
  double GetCurrentNoise(CLHEP::RandGaussQ& gauss);
  double GetVoltageNoise(CLHEP::RandGaussQ& gauss);
  /// Current then voltage component: two Gaussian draws.
  double GetNoise(CLHEP::RandGaussQ& gauss) { return GetCurrentNoise(gauss) + GetVoltageNoise(gauss); }
  /// n values of GetNoise into out (the same draws and values, without a call per component).
  void GetNoise(CLHEP::RandGaussQ& gauss, double* out, int n);
  /// 4 x spread of dual-correlated-sampled noise, ADC counts; valid once initialised.
  double GetNominalThreshold() const { return fNominalThreshold; }
  bool NeedsInit() const { return fNeedInit; }

  /// The normalisation: 4 x "NumNormSamples" Gaussian draws; logs the two equivalent noise
  /// charges and the nominal threshold under "NoiseMaker".
  void Init(CLHEP::RandGaussQ& gauss);
  /// out[i - L] = raw[i] - raw[i - L] for i >= L (empty when raw has at most L values).
  void ApplyDCS(const std::vector<double>& raw, std::vector<double>& out) const;
  /// Spread about the mean (divided by n); 0 for an empty trace.
  static double GetRMS(const std::vector<double>& trace);

private:
  double fVoltageNoiseScale = 1;
  double fCurrentNoiseScale = 1;
  bool fNeedInit = true;
  int fNumNormSamples;
  double fTrise = 0;
  double fTfall = 0;
  double fTread = 0;
  // The filters' weights of a new draw and of the last value, Tread/(Tread+T) and T/(Tread+T)
  // for the current (fall time) and voltage (rise time) components, set with the times.
  double fCNew = 0, fCLast = 0, fVNew = 0, fVLast = 0;
  double fVoltageNoiseDensity;
  double fDetectorCapacitance;
  double fLeakageCurrent;
  double fGain;
  int fFPGA_DCS_LookbackSamples;
  double fLastVDraw = 0;
  double fLastCDraw = 0;
  double fNominalThreshold = 0;
};

/// Finishes one channel's trace of `p.fNumClockticksInSpill` ticks (pulses already added): adds
/// the baseline, and on the digitisation ticks (k mod D = offset) one noise value x `noiseScale`
/// in ADC counts (two Gaussian draws); truncates toward zero and clamps to 0 ... 4095. With
/// `ticksOnly` only the digitisation ticks are finished (the same draws; the others stay as they are).
void DigitiseTrace(double* trace, const CommonParameters& p, int offset, double noiseScale, NoiseMaker& noise,
                   CLHEP::RandGaussQ& gauss, bool ticksOnly = false);

}  // namespace rsim
