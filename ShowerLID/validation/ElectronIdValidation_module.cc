// Validation analyzer of the electron identification: per event, the largest non-noise slice (the
// interaction's) and the two identifiers of it, the electron-identification record's ANN and the
// shower-identification slice record's Value (−10 when the slice has no record). At the end of
// the job every event's pair is printed between banners; ShowerLID/validation/electron_id_validation.sh
// turns the samples' lists into efficiencies and rejections.
#include <array>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "RecoBase/Cluster.h"
#include "RecoQWShower/EID.h"
#include "ShowerLID/EventLID.h"
#include "ShowerLID/ShowerLID.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "canvas/Persistency/Common/FindOneP.h"
#include "canvas/Utilities/InputTag.h"
#include "fhiclcpp/ParameterSet.h"

namespace slid {

class ElectronIdValidation : public art::EDAnalyzer {
public:
  explicit ElectronIdValidation(const fhicl::ParameterSet& p)
    : art::EDAnalyzer(p),
      fSample(p.get<std::string>("Sample")),
      fSliceLabel(p.get<std::string>("SliceLabel", "slicer")),
      fEIDLabel(p.get<std::string>("EIDLabel", "nuesel")),
      fLIDLabel(p.get<std::string>("LIDLabel", "slid"))
  {
  }

  void analyze(const art::Event& evt) override
  {
    double ann = -10, lid = -10;
    // The leading shower record's muon and photon differences and energy (study columns).
    double emu = 0, eg = 0, she = 0;
    art::Handle<std::vector<rb::Cluster>> slices;
    evt.getByLabel(art::InputTag(fSliceLabel), slices);
    if (slices.isValid()) {
      int best = -1;
      for (std::size_t i = 0; i < slices->size(); ++i)
        if (!(*slices)[i].IsNoise() && (best < 0 || (*slices)[i].NCell() > (*slices)[std::size_t(best)].NCell()))
          best = int(i);
      if (best >= 0) {
        const art::FindManyP<qwshower::EID> eids(slices, evt, art::InputTag(fEIDLabel));
        const art::FindOneP<EventLID> lids(slices, evt, art::InputTag(fLIDLabel));
        if (eids.isValid() && !eids.at(std::size_t(best)).empty()) ann = eids.at(std::size_t(best)).front()->ANN();
        if (lids.isValid() && !lids.at(std::size_t(best)).isNull()) lid = lids.at(std::size_t(best))->Value();
        const art::FindManyP<ShowerLID> showerLIDs(slices, evt, art::InputTag(fLIDLabel));
        if (showerLIDs.isValid()) {
          const ShowerLID* lead = nullptr;
          for (const auto& l : showerLIDs.at(std::size_t(best)))
            if (!lead || l->ShowerEnergy() > lead->ShowerEnergy()) lead = l.get();
          if (lead) {
            emu = lead->EMuLLL();
            eg = lead->EGLLL();
            she = lead->ShowerEnergy();
          }
        }
      }
    }
    fValues.push_back({ann, lid, emu, eg, she});
  }

  void endJob() override
  {
    std::cout << "==== electron id validation: sample " << fSample << ", " << fValues.size() << " events\n";
    // value <sample> <ANN> <EventLID Value> <emuLLL> <egLLL> <shower GeV>
    for (const auto& v : fValues)
      std::cout << "value " << fSample << " " << v[0] << " " << v[1] << " " << v[2] << " " << v[3] << " " << v[4] << "\n";
    std::cout << "==== end of electron id validation" << std::endl;
  }

private:
  std::string fSample, fSliceLabel, fEIDLabel, fLIDLabel;
  std::vector<std::array<double, 5>> fValues;
};

}  // namespace slid

DEFINE_ART_MODULE(slid::ElectronIdValidation)
