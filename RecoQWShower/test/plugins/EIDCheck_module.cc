// Test analyzer: reads the electron-identification records back through the slices, as the
// summary stages do, checks them against the slices' shower records and prints what the job
// expectations look for.
#include <iostream>
#include <string>
#include <vector>

#include "RecoBase/Cluster.h"
#include "RecoBase/FilterList.h"
#include "RecoQWShower/EID.h"
#include "RecoQWShower/QWShower.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "canvas/Utilities/InputTag.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace qwshowertest {

class EIDCheck : public art::EDAnalyzer {
public:
  explicit EIDCheck(const fhicl::ParameterSet& p)
    : art::EDAnalyzer(p),
      fEIDLabel(p.get<std::string>("EIDLabel", "nuesel")),
      fShowerLabel(p.get<std::string>("ShowerLabel", "recoqwshower")),
      fSliceLabel(p.get<std::string>("SliceLabel", "slicer"))
  {
  }

  void analyze(const art::Event& evt) override
  {
    art::Handle<std::vector<rb::Cluster>> slices;
    evt.getByLabel(art::InputTag(fSliceLabel), slices);
    auto records = evt.getValidHandle<std::vector<qwshower::EID>>(fEIDLabel);
    const art::FindManyP<qwshower::EID> eids(slices, evt, art::InputTag(fEIDLabel));
    const art::FindManyP<qwshower::QWShower> showers(slices, evt, art::InputTag(fShowerLabel));
    std::size_t found = 0;
    for (std::size_t s = 0; s < slices->size(); ++s) {
      const auto e = eids.at(s);
      if ((*slices)[s].IsNoise() || rb::IsFiltered(evt, slices, int(s))) {
        if (!e.empty()) throw cet::exception("EIDCheck") << "noise or filtered slice " << s << " has a record";
        continue;
      }
      if (e.size() != 1) throw cet::exception("EIDCheck") << "slice " << s << " has " << e.size() << " records";
      ++found;
      const qwshower::EID& r = *e[0];
      const auto sh = showers.at(s);
      double sum = 0, lead = 0;
      for (const auto& x : sh) {
        sum += x->Energy();
        lead = std::max(lead, x->Energy());
      }
      if (sh.size() == 1) sum += sh[0]->VtxGeV();
      if (std::abs(r.DetEnergy() - sum) > 1e-9 || std::abs(r.Sh1Energy() - lead) > 1e-9)
        throw cet::exception("EIDCheck") << "slice " << s << ": energies " << r.DetEnergy() << " " << r.Sh1Energy();
      if (r.EvtNCell() != int((*slices)[s].NCell())) throw cet::exception("EIDCheck") << "slice " << s << ": cells";
      std::cout << "EIDCheck: event " << evt.event() << " slice " << s << " showers " << sh.size() << " ann "
                << (sh.empty() ? "none" : (r.ANN() >= -1 ? "set" : "bad")) << " pid " << r.Sh1PID() << " pid2 "
                << r.Sh2PID() << " gap " << r.EvtGapTNS() << " nue " << (r.NuEnergy() > 0) << std::endl;
    }
    if (found != records->size()) throw cet::exception("EIDCheck") << "records not all associated";
    std::cout << "EIDCheck: event " << evt.event() << " records " << records->size() << std::endl;
  }

private:
  std::string fEIDLabel, fShowerLabel, fSliceLabel;
};

}  // namespace qwshowertest

DEFINE_ART_MODULE(qwshowertest::EIDCheck)
