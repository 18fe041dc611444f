// validation::ValidateDAQ2RawDigit: digits per event, samples per digit and every sample value of
// a raw-digit collection; prints the digit count of each event.
#include <iostream>
#include <string>
#include <vector>

#include "RawData/RawDigit.h"
#include "TH1F.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace validation {

class ValidateDAQ2RawDigit : public art::EDAnalyzer {
public:
  explicit ValidateDAQ2RawDigit(const fhicl::ParameterSet& pset) : art::EDAnalyzer(pset)
  {
    reconfigure(pset);
    mf::LogInfo("Validation") << " Validation::ValidateDAQ2RawDigit()\n";
  }
  ~ValidateDAQ2RawDigit() override = default;

  /// Key "MyInputModuleLabel" (default "daq"): input tag of the raw digits.
  void reconfigure(const fhicl::ParameterSet& pset)
  {
    fInputModuleLabel = pset.get<std::string>("MyInputModuleLabel", "daq");
  }

  void beginJob() override
  {
    art::ServiceHandle<art::TFileService> tfs;
    fADC = tfs->make<TH1F>("fADC", "ADC; ADC; digits", 1000, 0, 1000);
    fNADC = tfs->make<TH1F>("fNADC", "NADC; NADC ; Events", 10, 0, 10);
    fNDigits = tfs->make<TH1F>("fNDigits", "RawDigits; Number of raw digits; Events", 500, 0, 5000);
  }

  void analyze(const art::Event& evt) override
  {
    art::Handle<std::vector<rawdata::RawDigit>> digits;
    evt.getByLabel(fInputModuleLabel, digits);
    fNDigits->Fill(static_cast<double>(digits->size()));
    std::cout << digits->size() << std::endl;
    for (const rawdata::RawDigit& d : *digits) {
      fNADC->Fill(d.NADC());
      for (uint32_t i = 0; i < d.NADC(); ++i) fADC->Fill(static_cast<double>(d.ADC(i)));
    }
  }

  void endJob() override { mf::LogInfo("Validation") << " Validation::ValidateDAQ2RawDigit() ---DONE\n"; }

private:
  std::string fInputModuleLabel;
  TH1F* fNDigits = nullptr;
  TH1F* fNADC = nullptr;
  TH1F* fADC = nullptr;
};

}  // namespace validation

DEFINE_ART_MODULE(validation::ValidateDAQ2RawDigit)
