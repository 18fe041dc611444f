// dprf::RawFebPlots: the raw-hit histograms of one front-end board, in a file-service directory
// of its own. Hits are added one by one; Reset() starts an event and FinishEvent() closes it.
#pragma once

#include <array>
#include <string>
#include <vector>

class TH1F;
class TH2F;
namespace fhicl {
class ParameterSet;
}

namespace dprf {

class RawFebPlots {
public:
  static constexpr unsigned kPixels = 32;

  /// Books the histograms in directory label + "_" + suffix; with `detailed` also one ADC
  /// spectrum per pixel. Optional settings of `p` (defaults in parentheses): "RawFebADCBins"
  /// (256), "RawFebADCMax" (4096), "RawFebMaxHitsPixel" (10), "RawFebMaxHitsEvent" (100).
  RawFebPlots(std::string label, std::string suffix, bool detailed, const fhicl::ParameterSet& p);

  /// One raw hit of the board; a pixel beyond the board's 32 is counted apart, never indexed.
  void AddHit(float adc, unsigned pixel);
  /// Forgets the current event's hits.
  void Reset();
  /// Fills the per-event histograms with the current event's hits.
  void FinishEvent();

  unsigned long NOutsidePixels() const { return fOutsidePixels; }

private:
  TH2F* fHitsPerPixel = nullptr;  // pixel vs hits of that pixel in an event
  TH1F* fADC = nullptr;           // ADC of every hit
  TH1F* fHitsPerEvent = nullptr;  // hits of the board in an event
  std::vector<TH1F*> fPixelADC;   // per pixel, detailed only
  std::array<unsigned, kPixels> fEventHits{};
  unsigned fEventTotal = 0;
  unsigned long fOutsidePixels = 0;
};

}  // namespace dprf
