// Reads the muon-removal job's event file in another process: one quasi-elastic record, one
// sandbox record per non-noise slice and one parent record per non-noise muon-removed slice, each
// through its association; the muon-removed digits in plane-then-cell order; the truth method's
// truth without the removed muons and their direct daughters.
#include <cstdlib>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "MuonRemove/art/MRCCParent.h"
#include "NumuSandbox/NumuSandObj.h"
#include "QEEventFinder/QePId.h"
#include "RawData/RawDigit.h"
#include "RecoBase/Cluster.h"
#include "Simulation/FLSHitList.h"
#include "Simulation/Particle.h"
#include "Simulation/PhotonSignal.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"
#include "nusimdata/SimulationBase/MCParticle.h"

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
    // The truth method's truth: no removed primary muon, nor a direct daughter of one, is left.
    std::set<int> removed;
    for (const simb::MCParticle& m : *evt.getValidHandle<std::vector<simb::MCParticle>>("mrcctruth")) {
      if (std::abs(m.PdgCode()) != 13) throw cet::exception("MRCCReadCheck") << "removed particle of code " << m.PdgCode() << "\n";
      removed.insert(m.TrackId());
    }
    for (const sim::Particle& p : *evt.getValidHandle<std::vector<sim::Particle>>("mrcctruth")) {
      if (removed.count(p.TrackId()) || removed.count(p.Mother()))
        throw cet::exception("MRCCReadCheck") << "particle " << p.TrackId() << " of a removed muon kept\n";
    }
    for (const sim::PhotonSignal& s : *evt.getValidHandle<std::vector<sim::PhotonSignal>>("mrcctruth"))
      if (removed.count(s.TrackId())) throw cet::exception("MRCCReadCheck") << "photon signal of a removed muon kept\n";
    for (const sim::FLSHitList& l : *evt.getValidHandle<std::vector<sim::FLSHitList>>("mrcctruth"))
      for (const sim::FLSHit& h : l.fHits)
        if (removed.count(h.GetTrackID())) throw cet::exception("MRCCReadCheck") << "deposit of a removed muon kept\n";
    fRemovedMuons += removed.size();
    ++fEvents;
  }

  void endJob() override
  {
    std::cout << "MRCCReadCheck: " << fRecords << " records, " << fRemovedMuons << " removed true muons in " << fEvents
              << " events\n";
  }

private:
  unsigned long fRecords = 0, fEvents = 0, fRemovedMuons = 0;
};

}  // namespace murem

DEFINE_ART_MODULE(murem::MRCCReadCheck)
