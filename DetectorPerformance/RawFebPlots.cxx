/*
 * Books and fills the raw-hit histograms of one board. AddHit() fills the ADC spectra at once but
 * only counts the hits per pixel and per event; FinishEvent() turns those counts into histogram
 * entries. FinishEvent() leaves the counts as they are, so Reset() has to come before the next
 * event's hits or the two events would add up.
 */
#include "DetectorPerformance/RawFebPlots.h"

#include <cstdio>

#include "TH1F.h"
#include "TH2F.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "fhiclcpp/ParameterSet.h"

namespace dprf {

RawFebPlots::RawFebPlots(std::string label, std::string suffix, bool detailed, const fhicl::ParameterSet& p)
{
  const int adcBins = p.get<int>("RawFebADCBins", 256);
  const double adcMax = p.get<double>("RawFebADCMax", 4096);
  const int maxPixel = p.get<int>("RawFebMaxHitsPixel", 10);
  const int maxEvent = p.get<int>("RawFebMaxHitsEvent", 100);

  art::ServiceHandle<art::TFileService> tfs;
  const art::TFileDirectory dir = tfs->mkdir(label + "_" + suffix);
  const std::string tag = label + " " + suffix;
  // Bins are centred on whole counts: with maxPixel 10 there are 11 bins from -0.5 to 10.5, and a
  // pixel with 11 or more hits goes to overflow.
  fHitsPerPixel = dir.make<TH2F>("HitsPerPixel", (tag + ";pixel;hits per event").c_str(), kPixels, -0.5,
                                 kPixels - 0.5, maxPixel + 1, -0.5, maxPixel + 0.5);
  fADC = dir.make<TH1F>("ADC", (tag + ";ADC;hits").c_str(), adcBins, 0, adcMax);
  fHitsPerEvent = dir.make<TH1F>("HitsPerEvent", (tag + ";hits per event;events").c_str(), maxEvent + 1, -0.5,
                                 maxEvent + 0.5);
  if (detailed)
    for (unsigned pix = 0; pix < kPixels; ++pix) {
      char name[32];
      std::snprintf(name, sizeof name, "ADC_pix%02u", pix);
      fPixelADC.push_back(dir.make<TH1F>(name, (tag + " pixel " + std::to_string(pix) + ";ADC;hits").c_str(),
                                         adcBins, 0, adcMax));
    }
}

void RawFebPlots::AddHit(float adc, unsigned pixel)
{
  if (pixel >= kPixels) {
    ++fOutsidePixels;
    return;
  }
  ++fEventHits[pixel];
  ++fEventTotal;
  fADC->Fill(adc);
  if (!fPixelADC.empty()) fPixelADC[pixel]->Fill(adc);
}

void RawFebPlots::Reset()
{
  fEventHits.fill(0);
  fEventTotal = 0;
}

void RawFebPlots::FinishEvent()
{
  // Pixels without hits are filled too, at 0, so an event adds 32 entries here.
  for (unsigned pix = 0; pix < kPixels; ++pix) fHitsPerPixel->Fill(pix, fEventHits[pix]);
  fHitsPerEvent->Fill(fEventTotal);
}

}  // namespace dprf
