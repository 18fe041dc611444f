// pa::HitEva: one "HitTruth" entry per hit: its pulse height and TDC against those worked out
// from its first four ADC samples, a sample-based noise tag, and whether the back-tracking
// service finds simulated light behind it.
#include <string>
#include <vector>

#include "MCCheater/BackTracker.h"
#include "RecoBaseHit/CellHit.h"
#include "TTree.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/Ptr.h"
#include "fhiclcpp/ParameterSet.h"

namespace pa {

class HitEva : public art::EDAnalyzer {
public:
  explicit HitEva(const fhicl::ParameterSet& p);
  void reconfigure(const fhicl::ParameterSet& p);
  void beginJob() override;
  void analyze(const art::Event& evt) override;

private:
  static constexpr int kTicksPerSample = 32;

  std::string fCellHitInput;
  TTree* fTree = nullptr;
  bool _IsNoise = false, _TagAsNoise = false;
  int ph_DCS = 0, ph_MCS = 0, tdc_DCS = 0, tdc_MCS = 0;
};

HitEva::HitEva(const fhicl::ParameterSet& p) : art::EDAnalyzer(p) { reconfigure(p); }

void HitEva::reconfigure(const fhicl::ParameterSet& p) { fCellHitInput = p.get<std::string>("CellHitInput"); }

void HitEva::beginJob()
{
  art::ServiceHandle<art::TFileService> tfs;
  fTree = tfs->make<TTree>("HitTruth", "");
  fTree->Branch("isNoise", &_IsNoise, "isNoise/O", 32000);
  fTree->Branch("tagAsNoise", &_TagAsNoise, "tagAsNoise/O", 32000);
  fTree->Branch("ph_DCS", &ph_DCS, "ph_DCS/I", 32000);
  fTree->Branch("ph_MCS", &ph_MCS, "ph_MCS/I", 32000);
  fTree->Branch("tdc_DCS", &tdc_DCS, "tdc_DCS/I", 32000);
  fTree->Branch("tdc_MCS", &tdc_MCS, "tdc_MCS/I", 32000);
}

void HitEva::analyze(const art::Event& evt)
{
  const auto hits = evt.getValidHandle<std::vector<rb::CellHit>>(fCellHitInput);
  art::ServiceHandle<cheat::BackTracker> bt;
  for (std::size_t i = 0; i < hits->size(); ++i) {
    const art::Ptr<rb::CellHit> hit(hits, i);
    _IsNoise = bt->IsNoise(hit);
    ph_DCS = ph_MCS = hit->ADC();
    tdc_DCS = tdc_MCS = hit->TDC();
    _TagAsNoise = false;
    const int s[4] = {hit->ADC(0), hit->ADC(1), hit->ADC(2), hit->ADC(3)};
    bool fell = false;
    int largestDrop = 0;
    for (int j = 3; j >= 1; --j) {
      if (s[j] >= s[j - 1]) continue;
      if (!fell) tdc_MCS += kTicksPerSample * j;
      fell = true;
      if (s[j - 1] - s[j] > largestDrop) largestDrop = s[j - 1] - s[j];
    }
    if (5 * largestDrop < ph_MCS) {
      if (s[3] - s[1] > ph_MCS) ph_MCS = s[3] - s[1];
      if (s[2] - s[0] > ph_MCS) ph_MCS = s[2] - s[0];
    } else if (fell) {
      _TagAsNoise = true;
    }
    fTree->Fill();
  }
}

}  // namespace pa

DEFINE_ART_MODULE(pa::HitEva)
