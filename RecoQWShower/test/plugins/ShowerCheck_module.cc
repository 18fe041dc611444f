// Test analyzer: reads the shower records back through the slices and prints, per record, what
// the job expectations look for; an association that points elsewhere than the record says ends
// the job.
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "RecoBase/Cluster.h"
#include "RecoBase/Prong.h"
#include "RecoQWShower/QWShower.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "canvas/Utilities/InputTag.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace qwshowertest {

class ShowerCheck : public art::EDAnalyzer {
public:
  explicit ShowerCheck(const fhicl::ParameterSet& p)
    : art::EDAnalyzer(p),
      fShowerLabel(p.get<std::string>("ShowerLabel", "recoqwshower")),
      fSliceLabel(p.get<std::string>("SliceLabel", "slicer"))
  {
  }

  void analyze(const art::Event& evt) override
  {
    auto showers = evt.getValidHandle<std::vector<qwshower::QWShower>>(fShowerLabel);
    auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(fSliceLabel);
    const art::FindManyP<rb::Cluster> toSlice(showers, evt, art::InputTag(fShowerLabel));
    const art::FindManyP<rb::Prong> toProng(showers, evt, art::InputTag(fShowerLabel));
    const art::FindManyP<qwshower::QWShower> fromSlice(slices, evt, art::InputTag(fShowerLabel));
    std::cout << "ShowerCheck: event " << evt.event() << " records " << showers->size() << std::endl;
    std::size_t viaSlices = 0;
    for (std::size_t s = 0; s < slices->size(); ++s) viaSlices += fromSlice.at(s).size();
    if (viaSlices != showers->size()) throw cet::exception("ShowerCheck") << "slice association count differs";
    for (std::size_t i = 0; i < showers->size(); ++i) {
      const qwshower::QWShower& r = (*showers)[i];
      const auto sl = toSlice.at(i);
      const auto pr = toProng.at(i);
      if (sl.size() != 1 || sl[0].key() != r.ISlice())
        throw cet::exception("ShowerCheck") << "record " << i << ": slice association is not slice " << r.ISlice();
      if (pr.size() != 1 || pr[0]->NCell() == 0)
        throw cet::exception("ShowerCheck") << "record " << i << ": no prong association";
      std::cout << "ShowerCheck: record " << i << " id " << r.ID() << " slice " << r.ISlice() << " backtag "
                << r.BackTag() << " planes " << r.NPlane() << " cells " << r.NCell() << " prongcells "
                << pr[0]->NCell() << " nodes " << r.NNode() << " ann1 " << r.ANN(1) << std::endl;
      // Slice-level sums: the energy outside this shower is the others' deposits plus the slice
      // energy of no shower; the pairing partner is another record of the slice.
      double others = 0;
      std::size_t inSlice = 0;
      for (const auto& o : *showers)
        if (o.ISlice() == r.ISlice()) {
          ++inSlice;
          if (&o != &r) others += o.DepositEnergy();
        }
      if (std::abs(r.ExclEnergy() - (others + r.SliceExclGeV())) > 1e-9)
        throw cet::exception("ShowerCheck") << "record " << i << ": excluded energy " << r.ExclEnergy();
      if ((inSlice == 1) != (r.Pi0G2ID() == -1) || (inSlice == 1 && r.Pi0Mgg() != 0))
        throw cet::exception("ShowerCheck") << "record " << i << ": pairing " << r.Pi0G2ID() << " " << r.Pi0Mgg();
      if (!(r.Energy() > 0) || !(r.DepositEnergy() > 0) || r.NueEnergy() < r.Energy())
        throw cet::exception("ShowerCheck") << "record " << i << ": energies " << r.Energy() << " " << r.NueEnergy();
      std::cout << "ShowerCheck: record " << i << " energy " << r.Energy() << " deposit " << r.DepositEnergy()
                << " trk " << r.TrkGeV() << " slice " << r.SliceGeV() << " mgg " << r.Pi0Mgg() << " partner "
                << r.Pi0G2ID() << " nue " << r.NueEnergy() << " dedx0 " << (r.NPlane() ? r.PlaneDedx(0) : 0.0)
                << std::endl;
      std::cout << "ShowerCheck: record " << i << " fiducial " << r.IsFiducial() << " edge " << r.DistToEdge()
                << " ncelltoedge " << r.NCellToEdge() << " closest " << r.ClosetEdge() << " contgap " << r.ContGap()
                << " gap " << r.Gap() << " radius " << r.Radius() << " asym " << r.Asym() << " lll0 "
                << r.DedxLongLL(0) << " llt0 " << r.DedxTransLL(0) << " muon " << r.IsMuon() << " efrac2 " << r.Efrac_2slides() << " eiso2 " << r.Eiso_2sigmaHOR() << std::endl;
      if (r.ContGap() < r.Gap() || r.NCellToEdge() > 9999 || r.Asym() < 0 || r.Asym() > 1)
        throw cet::exception("ShowerCheck") << "record " << i << ": gap, edge or asymmetry out of range";
      const bool reversedStart = (r.Start() - pr[0]->Start()).Mag() > 1e-6;
      std::cout << "ShowerCheck: record " << i << " start moved " << reversedStart << std::endl;
    }
  }

private:
  std::string fShowerLabel, fSliceLabel;
};

}  // namespace qwshowertest

DEFINE_ART_MODULE(qwshowertest::ShowerCheck)
