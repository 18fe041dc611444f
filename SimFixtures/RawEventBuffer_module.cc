// simfix::RawEventBuffer: the raw DAQ record of a fixture event, as the nearline monitor reads it
// under "daq": std::vector<rawdata::FlatDAQData> of "Records" (1) version-0 buffers of partition
// "Partition" (2) and trigger length "TriggerLength" (500 ns ticks; 1100 = 550 µs). With
// "TriggerLabel" set, the length comes from the first rawdata::RawTrigger under that label.
// "Records" 0 or 2 make the error cases; "Short": true makes each buffer one byte short.
#include <memory>
#include <string>
#include <vector>

#include "DAQDataFormats/RawEvent.h"
#include "RawData/FlatDAQData.h"
#include "RawData/RawTrigger.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace simfix {

class RawEventBuffer : public art::EDProducer {
public:
  explicit RawEventBuffer(const fhicl::ParameterSet& p)
    : fRecords(p.get<int>("Records", 1)),
      fPartition(p.get<unsigned>("Partition", 2)),
      fTriggerLength(p.get<unsigned>("TriggerLength", 1100)),
      fTriggerLabel(p.get<std::string>("TriggerLabel", "")),
      fShort(p.get<bool>("Short", false))
  {
    if (fRecords < 0) throw cet::exception("Configuration") << "RawEventBuffer: \"Records\" must not be negative\n";
    produces<std::vector<rawdata::FlatDAQData>>();
  }

  void produce(art::Event& evt) override
  {
    uint32_t length = fTriggerLength;
    if (!fTriggerLabel.empty()) {
      const auto& triggers = *evt.getValidHandle<std::vector<rawdata::RawTrigger>>(fTriggerLabel);
      if (triggers.empty())
        throw cet::exception("RawEventBuffer") << "no rawdata::RawTrigger under \"" << fTriggerLabel << "\" in event "
                                               << evt.id() << "\n";
      length = triggers.front().fTriggerRange_TriggerLength;
    }
    auto records = std::make_unique<std::vector<rawdata::FlatDAQData>>();
    for (int k = 0; k < fRecords; ++k) {
      std::vector<char> buffer = daqdataformats::WriteRawEventV0(fPartition, 0, length);
      if (fShort) buffer.pop_back();
      records->emplace_back(std::move(buffer));
    }
    evt.put(std::move(records));
  }

private:
  int fRecords;
  uint32_t fPartition, fTriggerLength;
  std::string fTriggerLabel;
  bool fShort;
};

}  // namespace simfix

DEFINE_ART_MODULE(simfix::RawEventBuffer)
