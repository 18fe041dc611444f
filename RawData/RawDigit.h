// The digitised readout of one channel: ADC samples, TDC time stamps, the logical and electronics
// channel words and the readout's status bits. Every calibrated cell hit is one of these, so the
// field layout is part of the event-file format (see docs/event-data-model.md).
#pragma once

#include <cstdint>
#include <vector>

namespace rawdata {

class RawDigit {
public:
  RawDigit() = default;
  /// A digit of logical channel `channel` and DAQ channel `daqchannel` with the given ADC samples
  /// and one TDC value.
  RawDigit(uint32_t channel, uint32_t daqchannel, std::vector<int16_t> adclist, int32_t tdc);
  RawDigit(const RawDigit&) = default;
  RawDigit& operator=(const RawDigit&) = default;
  RawDigit(RawDigit&&) = default;
  RawDigit& operator=(RawDigit&&) = default;
  virtual ~RawDigit() = default;

  /// Number of ADC samples.
  uint32_t NADC() const { return static_cast<uint32_t>(fADC.size()); }
  /// ADC sample i; 0 for a sample that does not exist.
  int16_t ADC(uint32_t i) const { return i < fADC.size() ? fADC[i] : int16_t(0); }
  /// The digit's pulse height: sample 0 (0 for a digit without samples).
  int16_t ADC() const { return ADC(0); }
  /// The digit's time stamp, element 0 of the TDC list. Requires at least one TDC value.
  int32_t TDC() const;
  /// Number of TDC values.
  uint32_t NTDC() const { return static_cast<uint32_t>(fTDC.size()); }

  uint32_t Channel() const { return fChannel; }
  uint32_t DaqChannel() const { return fDaqChannel; }
  uint8_t Version() const { return fVersion; }
  /// Bit 31 of the MC word: the digit was made by the simulation.
  bool IsMC() const { return (fMCBits & kMCBit) != 0; }
  bool IsRealData() const { return !IsMC(); }

  void SetChannel(uint32_t channel) { fChannel = channel; }
  void SetDaqChannel(uint32_t daqchannel) { fDaqChannel = daqchannel; }
  void SetVersion(uint8_t version) { fVersion = version; }
  /// Sets bit 31 of the MC word, leaving the other bits.
  void SetMC() { fMCBits |= kMCBit; }
  /// Stores sample i, growing the sample list with zeros when i is beyond its end.
  void SetADC(uint32_t i, int16_t adc);
  /// Makes `tdc` the digit's time stamp (element 0), keeping any further TDC values.
  void SetTDC(int32_t tdc);

  static constexpr uint32_t kMCBit = 1u << 31;

  uint8_t fFrameSequenceNumber = 0;  ///< frame sequence number of the readout
  uint8_t fFEBStatus = 0;            ///< front-end board status word
  bool fDebugMode = false;           ///< taken in debug mode
  bool fDataPresent = false;         ///< data-present flag
  bool fLinkStatus = false;          ///< link status flag
  uint16_t fReserved = 0;
  std::vector<int16_t> fADC;         ///< ADC samples
  std::vector<int32_t> fTDC;         ///< TDC values; element 0 is the hit's time stamp
  uint8_t fVersion = 0;              ///< data-format version
  uint32_t fChannel = 0;             ///< logical (offline) channel
  uint32_t fDaqChannel = 0;          ///< electronics (DAQ) channel
  uint32_t fMCBits = 0;              ///< bit 31: made by the simulation
};

}  // namespace rawdata
