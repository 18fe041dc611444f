// tut::TutAnalyzer: the example analyzer. An event with exactly two prongs gets the invariant
// mass of the pair, taking each prong as a massless particle with its calibrated energy.
#include <cmath>
#include <string>
#include <vector>

#include "RecoBase/Prong.h"
#include "RecoBaseHit/RecoHit.h"
#include "TH1F.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Utilities/InputTag.h"
#include "fhiclcpp/ParameterSet.h"

namespace tut {

class TutAnalyzer : public art::EDAnalyzer {
public:
  explicit TutAnalyzer(const fhicl::ParameterSet& p) : art::EDAnalyzer(p) { reconfigure(p); }
  void reconfigure(const fhicl::ParameterSet& p) { fProngLabel = p.get<std::string>("ProngLabel"); }
  void beginJob() override
  {
    art::ServiceHandle<art::TFileService> tfs;
    fMassPeak = tfs->make<TH1F>("massPeak", ";Reconstructed mass (MeV)", 125, 0, 250);
  }
  void analyze(const art::Event& evt) override
  {
    // The label is an input tag: "module:instance" names one instance of a producer.
    const auto prongs = evt.getValidHandle<std::vector<rb::Prong>>(art::InputTag(fProngLabel));
    if (prongs->size() != 2) return;
    double energy[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
      const rb::Prong& prong = (*prongs)[k];
      for (unsigned int h = 0; h < prong.NCell(); ++h) {
        const rb::RecoHit rhit = prong.RecoHit(prong.Cell(h));
        if (rhit.IsCalibrated()) energy[k] += rhit.GeV();
      }
    }
    const double c = (*prongs)[0].Dir().Dot((*prongs)[1].Dir());
    const double mass = std::sqrt(2 * energy[0] * energy[1] * (1 - c));
    fMassPeak->Fill(1000 * mass);
  }

private:
  std::string fProngLabel;
  TH1F* fMassPeak = nullptr;
};

}  // namespace tut

DEFINE_ART_MODULE(tut::TutAnalyzer)
