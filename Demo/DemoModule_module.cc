// demo::DemoModule: the example producer. It reads example settings of four kinds, reads the raw
// digits, histograms their pulse heights and puts the same values into the event.
#include <memory>
#include <string>
#include <vector>

#include "RawData/RawDigit.h"
#include "TH1F.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/Ptr.h"
#include "canvas/Persistency/Common/PtrVector.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace demo {

class DemoModule : public art::EDProducer {
public:
  explicit DemoModule(const fhicl::ParameterSet& p);
  void reconfigure(const fhicl::ParameterSet& p);
  void beginJob() override;
  void produce(art::Event& evt) override;

private:
  int fInt = 0;
  std::vector<int> fVecInt;
  float fFloat = 0;
  double fDouble = 0;
  std::string fInputModuleLabel;
  TH1F* fHisto = nullptr;
};

DemoModule::DemoModule(const fhicl::ParameterSet& p)
{
  reconfigure(p);
  produces<std::vector<int>>();
  mf::LogInfo("DemoModule") << " DemoModule::DemoModule()\n";
}

void DemoModule::reconfigure(const fhicl::ParameterSet& p)
{
  fInt = p.get<int>("MyInt");
  fVecInt = p.get<std::vector<int>>("MyVectorInt");
  fFloat = p.get<float>("MyFloat");
  fDouble = p.get<double>("MyDouble");
  fInputModuleLabel = p.get<std::string>("MyInputModuleLabel");
}

void DemoModule::beginJob()
{
  art::ServiceHandle<art::TFileService> tfs;
  fHisto = tfs->make<TH1F>("fHisto", "Histo Title;x-axis title (units);y-axis title (units)", 100, 0, 100);
}

void DemoModule::produce(art::Event& evt)
{
  mf::LogInfo("DemoModule") << "DemoModule::Reco()" << "\n" << "New Reco Event ";
  const auto digits = evt.getValidHandle<std::vector<rawdata::RawDigit>>(fInputModuleLabel);
  art::PtrVector<rawdata::RawDigit> all;
  for (std::size_t i = 0; i < digits->size(); ++i) all.push_back(art::Ptr<rawdata::RawDigit>(digits, i));
  auto adcs = std::make_unique<std::vector<int>>();
  adcs->reserve(all.size());
  for (const art::Ptr<rawdata::RawDigit>& digit : all) {
    const int adc = digit->ADC();
    adcs->push_back(adc);
    fHisto->Fill(adc);
  }
  evt.put(std::move(adcs));
}

}  // namespace demo

DEFINE_ART_MODULE(demo::DemoModule)
