// cosmic::CosmicExposureInfo: the time the detector was open to cosmic rays in each subrun, the
// sum of the readout windows of every trigger of its events, put as a sumdata::CosmicExposure.
#include <memory>
#include <vector>

#include "RawData/RawTrigger.h"
#include "SummaryData/CosmicExposure.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Principal/SubRun.h"

namespace cosmic {

class CosmicExposureInfo : public art::EDProducer {
public:
  /// No configuration keys; the triggers are read under the label "daq".
  explicit CosmicExposureInfo(const fhicl::ParameterSet&) { produces<sumdata::CosmicExposure, art::InSubRun>(); }
  ~CosmicExposureInfo() override = default;

  void produce(art::Event& evt) override
  {
    const auto triggers = evt.getValidHandle<std::vector<rawdata::RawTrigger>>(art::InputTag("daq"));
    for (const rawdata::RawTrigger& trig : *triggers)
      fExposure += static_cast<double>(trig.fTriggerRange_TriggerLength) * 5e-07;  // 500 ns ticks
  }
  void beginSubRun(art::SubRun&) override { fExposure = 0; }
  void endSubRun(art::SubRun& sr) override
  {
    if (!(fExposure >= 0)) return;  // a NaN total is not put
    auto exposure = std::make_unique<sumdata::CosmicExposure>();
    exposure->totlivetime = fExposure;
    sr.put(std::move(exposure));
  }

private:
  double fExposure = 0;  ///< seconds, current subrun
};

}  // namespace cosmic

DEFINE_ART_MODULE(cosmic::CosmicExposureInfo)
