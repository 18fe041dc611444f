// tolvdb::TolvDBSpillInfo: the accelerator spill of every recorded beam trigger (a
// sumdata::SpillData per event) and the protons on target of each subrun (a sumdata::POTSum),
// from the beam database; simulated jobs copy the generator's exposure.
#include <cmath>
#include <iostream>
#include <memory>
#include <string>

#include "OnyxTimeUtils/OnyxTimeUtils.h"
#include "RawData/RawTrigger.h"
#include "SummaryData/POTSum.h"
#include "SummaryData/SpillData.h"
#include "TolvBeam/TolvBeam.h"
#include "TolvDBSpillInfo/SpillMath.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Principal/SubRun.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib_except/exception.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace tolvdb {

class TolvDBSpillInfo : public art::EDProducer {
public:
  explicit TolvDBSpillInfo(const fhicl::ParameterSet& pset);
  ~TolvDBSpillInfo() override = default;
  void produce(art::Event& evt) override;
  void reconfigure(const fhicl::ParameterSet& pset) override;
  void beginSubRun(art::SubRun& sr) override;
  void endSubRun(art::SubRun& sr) override;

private:
  /// The open interval of values a good spill may have, from the keys "Min<name>Cut" and
  /// "Max<name>Cut".
  struct Window {
    double min = 0, max = 0;
    bool holds(double v) const { return min < v && v < max; }
  };

  /// Reads every device of the spill at time t into `spill`; throws WebAPIException.
  void readBeam(double t, sumdata::SpillData& spill);

  double fMinPOTCut;
  Window fHornICut, fPosXCut, fPosYCut, fWidthXCut, fWidthYCut;
  double fMaxDeltaTCut;
  std::string pRawDataLabel;
  art::ServiceHandle<tolvbeam_ns::TolvBeam> tolvbeam_handle;
  std::unique_ptr<tolvbeam_ns::BeamFolder> bfp;
  std::unique_ptr<sumdata::POTSum> totpots;
  std::string pPotLabel;
  bool useBPMS;
  bool useBeamP;
  bool isMC = false;
};

TolvDBSpillInfo::TolvDBSpillInfo(const fhicl::ParameterSet& pset)
{
  reconfigure(pset);
  pRawDataLabel = pset.get<std::string>("RawDataLabel");
  const double window = pset.get<double>("TimeWindow");
  const std::string url = pset.get<std::string>("URL");
  const std::string bundle = pset.get<std::string>("Bundle");
  bfp = tolvbeam_handle->getBeamFolder(bundle, url, window);
  pPotLabel = pset.get<std::string>("PotLabel");
  useBPMS = pset.get<bool>("UseBPMS");
  useBeamP = pset.get<bool>("UseBeamP");
  produces<sumdata::SpillData>();
  produces<sumdata::POTSum, art::InSubRun>();
  mf::LogInfo("TolvDBSpillInfo") << " In TolvDBSpillInfo Constructor" << "\n";
}

void TolvDBSpillInfo::reconfigure(const fhicl::ParameterSet& pset)
{
  const auto window = [&](const std::string& name) {
    return Window{pset.get<double>("Min" + name + "Cut"), pset.get<double>("Max" + name + "Cut")};
  };
  fMinPOTCut = pset.get<double>("MinPOTCut");
  fHornICut = window("HornI");
  fPosXCut = window("PosX");
  fPosYCut = window("PosY");
  fWidthXCut = window("WidthX");
  fWidthYCut = window("WidthY");
  fMaxDeltaTCut = pset.get<double>("MaxDeltaTCut");
}

void TolvDBSpillInfo::beginSubRun(art::SubRun&) { totpots = std::make_unique<sumdata::POTSum>(); }

void TolvDBSpillInfo::endSubRun(art::SubRun& sr)
{
  if (!totpots) totpots = std::make_unique<sumdata::POTSum>();
  if (isMC) {
    art::Handle<sumdata::POTSum> pot;
    sr.getByLabel(art::InputTag(pPotLabel), pot);
    const sumdata::POTSum& generated = *pot;  // the framework's error when it is missing
    totpots->totpot = generated.totpot;
    totpots->totgoodpot = generated.totgoodpot;
    totpots->totspills = generated.totspills;
    totpots->goodspills = generated.goodspills;
  }
  sr.put(std::move(totpots));
}

void TolvDBSpillInfo::readBeam(double t, sumdata::SpillData& spill)
{
  double main = 0, fallback = 0;
  bfp->GetNamedData(t, "E:TRTGTD,E:TR101D", &main, &fallback);
  const double closest = ClosestSpillTime(t, bfp->GetTimeList());
  spill.deltaspilltimensec = static_cast<int64_t>((t - closest) * 1e9);
  // Whole seconds in 64 bits: 32 would wrap in 2038 (and sooner in the unsigned field).
  const int64_t seconds = WholeSeconds(closest);
  spill.spilltimesec = static_cast<uint64_t>(seconds);
  spill.spilltimensec = static_cast<uint64_t>((closest - static_cast<double>(seconds)) * 1e9);
  if (!(fMaxDeltaTCut > std::llabs(spill.deltaspilltimensec))) {
    std::cout << "spill did not meet time requirement " << std::endl;
    return;
  }
  spill.spillpot = SpillPOT(main, fallback);
  spill.gpsspilltimesec = 0;
  spill.gpsspilltimensec = 0;
  double a = 0, b = 0, c = 0, d = 0;
  bfp->GetNamedData(t, "E:NSLINA,E:NSLINB,E:NSLINC,E:NSLIND", &a, &b, &c, &d);
  spill.hornI = HornCurrent(a, b, c, d);
  if (useBPMS) {
    double x, y;
    BeamPosition(bfp->GetNamedVector(t, "E:VP121[]"), bfp->GetNamedVector(t, "E:HP121[]"),
                 bfp->GetNamedVector(t, "E:VPTGT[]"), bfp->GetNamedVector(t, "E:HPTGT[]"),
                 bfp->GetNamedVector(t, "E:VITGT[]"), bfp->GetNamedVector(t, "E:HITGT[]"), x, y);
    spill.posx = x * 1000;
    spill.posy = y * 1000;
  }
  if (useBeamP) {
    double wx, wy;
    BeamWidths(bfp->GetNamedVector(t, "E:MTGTDS[]"), wx, wy);
    spill.widthx = wx * 1000;
    spill.widthy = wy * 1000;
  }
  spill.goodbeam = spill.spillpot > fMinPOTCut && fHornICut.holds(spill.hornI) && fPosXCut.holds(spill.posx) &&
                   fPosYCut.holds(spill.posy) && fWidthXCut.holds(spill.widthx) && fWidthYCut.holds(spill.widthy) &&
                   std::llabs(spill.deltaspilltimensec) < fMaxDeltaTCut;
}

void TolvDBSpillInfo::produce(art::Event& evt)
{
  if (!evt.isRealData()) {
    isMC = true;
    return;
  }
  art::Handle<std::vector<rawdata::RawTrigger>> trigv;
  evt.getByLabel(art::InputTag(pRawDataLabel), trigv);
  if (trigv->empty())
    throw cet::exception("TolvDBSpillInfo") << "assertion failed: !trigv->empty() (no raw trigger in event "
                                            << evt.id() << ")";
  const rawdata::RawTrigger& trig = trigv->front();
  if (trig.fTriggerMask_TriggerType != 0) return;
  timespec ts;
  const unsigned long clock = trig.fTriggerTimingMarker_TimeStart;
  onyxdaq::timeutils::convertOnyxTimeToUnixTime(clock, ts);
  const double t = static_cast<double>(static_cast<unsigned long>(ts.tv_sec)) +
                   static_cast<double>(static_cast<unsigned long>(ts.tv_nsec)) * 1e-9;

  auto spill = std::make_unique<sumdata::SpillData>();
  try {
    readBeam(t, *spill);
  } catch (const tolvdh_util_ns::WebAPIException& e) {
    // The event gets no record, and its spill stays out of the subrun's totals too, so that the
    // exposure counts exactly the spills that have records.
    std::cout << "Exception:" << e.what() << std::endl;
    return;
  }
  if (fMaxDeltaTCut > std::llabs(spill->deltaspilltimensec)) {
    totpots->totpot += spill->spillpot;
    ++totpots->totspills;
    if (spill->goodbeam) {
      totpots->totgoodpot += spill->spillpot;
      ++totpots->goodspills;
    }
  }
  evt.put(std::move(spill));
}

}  // namespace tolvdb

DEFINE_ART_MODULE(tolvdb::TolvDBSpillInfo)
