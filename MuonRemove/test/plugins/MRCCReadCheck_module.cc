// Reads the muon-removal job's event file in another process: one quasi-elastic record, one
// sandbox record per non-noise slice and one parent record per non-noise muon-removed slice, each
// through its association; the muon-removed digits in plane-then-cell order.
#include <iostream>
#include <string>
#include <vector>

#include "MuonRemove/art/MRCCParent.h"
#include "NumuSandbox/NumuSandObj.h"
#include "QEEventFinder/QePId.h"
#include "RawData/RawDigit.h"
#include "RecoBase/Cluster.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace murem {

class MRCCReadCheck : public art::EDAnalyzer {
public:
  explicit MRCCReadCheck(const fhicl::ParameterSet&) {}

  template <class T>
  void OnePerSlice(const art::Event& evt, const std::string& sliceLabel, const std::string& label)
  {
    auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(sliceLabel);
    std::vector<art::Ptr<rb::Cluster>> sp;
    for (std::size_t i = 0; i < slices->size(); ++i) sp.emplace_back(slices, i);
    const art::FindManyP<T> fm(sp, evt, label);
    for (std::size_t i = 0; i < sp.size(); ++i) {
      const std::size_t want = sp[i]->IsNoise() ? 0 : 1;
      if (fm.at(i).size() != want)
        throw cet::exception("MRCCReadCheck") << label << ": slice " << i << " has " << fm.at(i).size() << " records\n";
      fRecords += want;
    }
  }

  void analyze(const art::Event& evt) override
  {
    OnePerSlice<qeef::QePId>(evt, "slicer", "qefinder");
    OnePerSlice<numusand::NumuSandObj>(evt, "slicer", "numusandbox");
    // Simulated events: the truth fields are filled for every record.
    for (const numusand::NumuSandObj& r : *evt.getValidHandle<std::vector<numusand::NumuSandObj>>("numusandbox"))
      if (r.PiMuDecay() < 0 || r.MissingE() < 0)
        throw cet::exception("MRCCReadCheck") << "sandbox record without truth fields: PiMuDecay " << r.PiMuDecay()
                                              << ", MissingE " << r.MissingE() << "\n";
    OnePerSlice<MRCCParent>(evt, "mrccslicer", "mrccparent");
    OnePerSlice<MRCCParent>(evt, "mrcctruthslicer", "mrcctruthparent");
    for (const char* label : {"mrccremid", "mrcctruth"}) {
      uint32_t last = 0;
      for (const rawdata::RawDigit& d : *evt.getValidHandle<std::vector<rawdata::RawDigit>>(label)) {
        // Logical channel = plane << 16 | cell: plane-then-cell order is ascending channel.
        if (d.Channel() < last) throw cet::exception("MRCCReadCheck") << label << ": digits out of plane-cell order\n";
        last = d.Channel();
      }
    }
    ++fEvents;
  }

  void endJob() override { std::cout << "MRCCReadCheck: " << fRecords << " records in " << fEvents << " events\n"; }

private:
  unsigned long fRecords = 0, fEvents = 0;
};

}  // namespace murem

DEFINE_ART_MODULE(murem::MRCCReadCheck)
