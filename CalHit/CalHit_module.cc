// The hit maker: one calibrated cell hit per raw digit, in digit order, optionally without the
// digits of bad channels; and the run's good-diblock mask as a run product. The calibration
// itself is the calibrator service's.
#include <memory>
#include <string>
#include <vector>

#include "BadChanList/BadChanList.h"
#include "CMap/CMap.h"
#include "Calibrator/Calibrator.h"
#include "RawData/RawDigit.h"
#include "RecoBaseHit/CellHit.h"
#include "RunHistoryService/RunHistoryService.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Principal/Run.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"

namespace calhit {

class CalHit : public art::EDProducer {
public:
  /// Keys (both required): "RemoveBadChans" (bool), "RawDataLabel" (label of the raw digits).
  explicit CalHit(const fhicl::ParameterSet& pset)
    : fRemoveBadChans(pset.get<bool>("RemoveBadChans")), fRawDataLabel(pset.get<std::string>("RawDataLabel"))
  {
    produces<std::vector<rb::CellHit>>();
    produces<int, art::InRun>();
  }

  void beginRun(art::Run& run) override
  {
    art::ServiceHandle<onyx::dbi::RunHistoryService> runHistory;
    run.put(std::make_unique<int>(runHistory->GoodDiBlockMask()));
  }

  void produce(art::Event& evt) override
  {
    art::Handle<std::vector<rawdata::RawDigit>> digits;
    evt.getByLabel(fRawDataLabel, digits);
    const std::vector<rawdata::RawDigit>& raw = *digits;

    auto hits = std::make_unique<std::vector<rb::CellHit>>();
    hits->reserve(raw.size());
    art::ServiceHandle<calib::Calibrator> calibrator;
    art::ServiceHandle<cmap::CMap> cmap;
    if (fRemoveBadChans) {
      art::ServiceHandle<chaninfo::BadChanList> badChans;
      for (const rawdata::RawDigit& d : raw) {
        if (badChans->IsBad(cmap->GetPlane(&d), cmap->GetCell(&d))) continue;
        hits->push_back(calibrator->MakeCellHit(&d));
      }
    }
    else {
      for (const rawdata::RawDigit& d : raw) hits->push_back(calibrator->MakeCellHit(&d));
    }
    evt.put(std::move(hits));
  }

private:
  bool fRemoveBadChans;
  std::string fRawDataLabel;
};

}  // namespace calhit

DEFINE_ART_MODULE(calhit::CalHit)
