// The electronics parameters that the readout module, the noise model and the front-end
// algorithms share: clock, readout window, digitisation rate, ADC scale, amplifier baseline and
// shape, photodiode excess noise and the threshold source. Read from one detector table.
#pragma once

#include <string>

namespace fhicl {
class ParameterSet;
}

namespace rsim {

class CommonParameters {
public:
  /// Reads the eleven keys below from the detector table, all required; a missing key or a value
  /// of the wrong type throws the configuration library's error naming the key.
  explicit CommonParameters(const fhicl::ParameterSet& pset);

  double fClocktick;                  ///< ns per clock tick, the electronics model's time unit
  int fNumClockticksInSpill;          ///< readout window N, ticks
  int fNumClockticksPerDigitization;  ///< ticks D between two digitisations of one channel
  double fADCMaxPE;                   ///< photo-electrons (nominal gain) giving 4095 ADC counts
  double fAPDExcessNoiseFactor;       ///< photodiode excess-noise factor
  double fASICBaselineInADCCounts;    ///< amplifier output baseline, ADC counts
  bool fUseDBThresholds;              ///< channel thresholds from the run history
  bool fUseRandomThresholds;          ///< channel thresholds drawn from "ThresholdFile"
  std::string fThresholdFile;         ///< threshold distribution file (resolved when used)
  double fASICRiseTime;               ///< amplifier rise time, ns
  double fASICFallTime;               ///< amplifier fall time, ns
};

}  // namespace rsim
