// daq2raw::DAQHit2Raw: raw digits (marked simulated) and one synthetic raw trigger from a flat
// trigger-side hit list; optionally a run summary of the detector the input file name names.
#include <memory>
#include <string>
#include <vector>

#include "CMap/CMap.h"
#include "RawData/DAQHeader.h"
#include "RawData/RawDigit.h"
#include "RawData/RawTrigger.h"
#include "StreamUnpacker/OnyxInputDriverBase.h"
#include "SummaryData/RunData.h"
#include "TriggerHits/DAQHit.h"
#include "ZIRConverters/func/Conversions.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/FileBlock.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Principal/Run.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace daq2raw {

class DAQHit2Raw : public OnyxInputDriverBase, public art::EDProducer {
public:
  /// Keys (both required): "DAQHitInput" (input tag of the hits), "AddRunInfo" (bool: put a run
  /// summary of the detector the input file name names at each run start).
  explicit DAQHit2Raw(const fhicl::ParameterSet& pset)
    : OnyxInputDriverBase(""),
      fDAQHitInput(pset.get<std::string>("DAQHitInput")),
      fAddRunInfo(pset.get<bool>("AddRunInfo"))
  {
    produces<rawdata::DAQHeader>();
    produces<std::vector<rawdata::RawDigit>>();
    produces<std::vector<rawdata::RawTrigger>>();
    if (fAddRunInfo) produces<sumdata::RunData, art::InRun>();
  }
  ~DAQHit2Raw() override = default;

  void respondToOpenInputFile(const art::FileBlock& fb) override
  {
    fileName = zirconv::LastPathComponent(fb.fileName());
  }

  void beginRun(art::Run& run) override
  {
    if (!fAddRunInfo) return;
    fDetId = zirconv::DetectorFromFileName(fileName);
    // Detector 0 would go into the run summary and no geometry could be loaded from it.
    if (fDetId == 0)
      throw cet::exception("DAQHit2Raw")
          << "input file name \"" << fileName
          << "\" names no detector (it must contain rozi/ROZI, fardet/FarDet or neardet/NearDet) while "
             "\"AddRunInfo\" is true\n";
    run.put(std::make_unique<sumdata::RunData>(static_cast<onyxdaq::cnv::DetId>(fDetId), getDetectorGDML(fDetId), ""));
  }

  void produce(art::Event& evt) override
  {
    const auto hits = evt.getValidHandle<std::vector<onyxddt::DAQHit>>(fDAQHitInput);
    const daqchannelmap::DAQChannelMap* map = art::ServiceHandle<cmap::CMap>()->Map();
    auto digits = std::make_unique<std::vector<rawdata::RawDigit>>();
    digits->reserve(hits->size());
    for (const onyxddt::DAQHit& h : *hits) {
      rawdata::RawDigit& d = digits->emplace_back();
      d.SetChannel(map->encodeLChan(fDetId, h.Plane().val, h.Cell().val));
      d.SetTDC(zirconv::DigitTDC(h.TDC().val));
      d.SetADC(0, zirconv::DigitADC(h.ADC().val));
      d.SetMC();
    }
    evt.put(std::move(digits));

    auto trigger = std::make_unique<std::vector<rawdata::RawTrigger>>(1);
    rawdata::RawTrigger& t = trigger->front();
    t.fTriggerMask_MCBit = true;
    t.fTriggerRange_TriggerLength = 0;
    t.fTriggerTimingMarker_TimeStart = zirconv::SyntheticTriggerStart(evt.run(), evt.subRun(), evt.event());
    evt.put(std::move(trigger));
  }

private:
  std::string fDAQHitInput;
  bool fAddRunInfo;
  std::string fileName;
  int fDetId = 0;
};

}  // namespace daq2raw

DEFINE_ART_MODULE(daq2raw::DAQHit2Raw)
