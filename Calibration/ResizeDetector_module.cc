// calib::ResizeDetector: cuts the detector down to its first diblocks by copying only the raw
// digits whose channel lies in a diblock up to "MaxDiBlock", so later modules see the readout of a
// smaller detector; histograms how many digits it kept per diblock and per plane.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DAQChannelMap/DAQChannelMap.h"
#include "Geometry/Geometry.h"
#include "RawData/RawDigit.h"
#include "TH1F.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "fhiclcpp/ParameterSet.h"

namespace calib {

class ResizeDetector : public art::EDProducer {
public:
  explicit ResizeDetector(const fhicl::ParameterSet& p) : art::EDProducer(p)
  {
    reconfigure(p);
    produces<std::vector<rawdata::RawDigit>>();
  }
  void produce(art::Event& evt) override;
  void beginJob() override;
  void reconfigure(const fhicl::ParameterSet& p)
  {
    fRawDigitLabel = p.get<std::string>("RawDigitLabel", "daq");
    fMaxDiBlock = p.get<uint32_t>("MaxDiBlock", 2);
  }

private:
  std::string fRawDigitLabel;
  uint32_t fMaxDiBlock = 2;
  TH1F* fDiBlocks = nullptr;
  TH1F* fPlanes = nullptr;
};

void ResizeDetector::beginJob()
{
  art::ServiceHandle<art::TFileService> tfs;
  fDiBlocks = tfs->make<TH1F>("diblocks", ";DiBlock;Digits", 14, 1, 15);
  fPlanes = tfs->make<TH1F>("planes", ";Plane;Digits", 1000, 0, 1000);
}

void ResizeDetector::produce(art::Event& evt)
{
  const auto& digits = *evt.getValidHandle<std::vector<rawdata::RawDigit>>(fRawDigitLabel);
  const auto* cmap = daqchannelmap::DAQChannelMap::getInstance(art::ServiceHandle<geo::Geometry>()->DetId());
  auto kept = std::make_unique<std::vector<rawdata::RawDigit>>();
  for (const rawdata::RawDigit& d : digits) {
    const uint32_t diblock = daqchannelmap::DAQChannelMap::getDiBlock(cmap->ToDChan(d.Channel()));
    if (diblock > fMaxDiBlock) continue;
    kept->push_back(d);
    fDiBlocks->Fill(diblock);
    fPlanes->Fill(daqchannelmap::DAQChannelMap::getPlane(d.Channel()));
  }
  evt.put(std::move(kept));
}

}  // namespace calib

DEFINE_ART_MODULE(calib::ResizeDetector)
