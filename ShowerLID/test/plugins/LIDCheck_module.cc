// Test analyzer: reads the shower-identification records the way the summary producer does (the
// slice's EventLID and ShowerLIDs through the slices, each ShowerLID's shower through its own
// association) and prints one line per slice with records; it ends the job when a map lacks one
// of the eleven hypotheses, a record lacks its shower, or the slice record is not the one of the
// most energetic shower.
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "RecoBase/Cluster.h"
#include "RecoBase/Shower.h"
#include "ShowerLID/EventLID.h"
#include "ShowerLID/ShowerLID.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "canvas/Persistency/Common/FindOneP.h"
#include "canvas/Utilities/InputTag.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace slidtest {

class LIDCheck : public art::EDAnalyzer {
public:
  explicit LIDCheck(const fhicl::ParameterSet& p)
    : art::EDAnalyzer(p), fLabel(p.get<std::string>("LIDLabel", "slid")), fSliceLabel(p.get<std::string>("SliceLabel", "slicer"))
  {
  }

  void analyze(const art::Event& evt) override
  {
    auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(fSliceLabel);
    const art::FindOneP<slid::EventLID> eventLID(slices, evt, art::InputTag(fLabel));
    const art::FindManyP<slid::ShowerLID> showerLIDs(slices, evt, art::InputTag(fLabel));
    auto all = evt.getValidHandle<std::vector<slid::ShowerLID>>(fLabel);
    const art::FindOneP<rb::Shower> toShower(all, evt, art::InputTag(fLabel));
    std::size_t nSlices = 0;
    for (std::size_t is = 0; is < slices->size(); ++is) {
      const auto lids = showerLIDs.at(is);
      const art::Ptr<slid::EventLID> ev = eventLID.at(is);
      if (lids.empty() != ev.isNull()) throw cet::exception("LIDCheck") << "slice " << is << ": records without a slice record";
      if (lids.empty()) continue;
      ++nSlices;
      const slid::ShowerLID* lead = nullptr;
      for (const auto& lid : lids) {
        for (int h = 0; h < 11; ++h)
          if (!lid->fPartLongLL.count(h) || !lid->fPartTransLL.count(h))
            throw cet::exception("LIDCheck") << "slice " << is << ": hypothesis " << h << " missing";
        if (toShower.at(lid.key()).isNull()) throw cet::exception("LIDCheck") << "record " << lid.key() << " lacks its shower";
        if (!std::isfinite(lid->Value()) || !std::isfinite(lid->ValueWithE()) || lid->Pdg() != 11)
          throw cet::exception("LIDCheck") << "record " << lid.key() << ": value " << lid->Value();
        if (!lead || lid->ShowerEnergy() > lead->ShowerEnergy()) lead = lid.get();
      }
      if (ev->Value() != lead->Value() || ev->ValueWithE() != lead->ValueWithE())
        throw cet::exception("LIDCheck") << "slice " << is << ": slice record is not the leading shower's";
      std::cout << "LIDCheck: event " << evt.event() << " slice " << is << " showers " << lids.size()
                << " keys 0-10 leading E " << lead->ShowerEnergy() << std::endl;
    }
    std::cout << "LIDCheck: event " << evt.event() << " slices with records " << nSlices << std::endl;
  }

private:
  std::string fLabel, fSliceLabel;
};

}  // namespace slidtest

DEFINE_ART_MODULE(slidtest::LIDCheck)
