// The digit merger: the electron digits added into the main digits of their channel (sample 0
// summed, samples 1 and 2 scaled by the rise of sample 0), those without a main digit appended.
#include <iostream>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "MuonRemove/art/DigitRemoval.h"
#include "RawData/RawDigit.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace murem {

class MergeDigits : public art::EDProducer {
public:
  explicit MergeDigits(const fhicl::ParameterSet& pset)
  {
    reconfigure(pset);
    produces<std::vector<rawdata::RawDigit>>();
    mf::LogInfo("MergeDigits") << "MergeDigits::MergeDigits()\n";
  }
  ~MergeDigits() override = default;

  void reconfigure(const fhicl::ParameterSet& pset)
  {
    fRawDigitModule = pset.get<std::string>("RawDigitModule");
    fElectronRawDigitModule = pset.get<std::string>("ElectronRawDigitModule");
  }

  void produce(art::Event& evt) override
  {
    auto mains = evt.getValidHandle<std::vector<rawdata::RawDigit>>(fRawDigitModule);
    auto electrons = evt.getValidHandle<std::vector<rawdata::RawDigit>>(fElectronRawDigitModule);
    auto out = std::make_unique<std::vector<rawdata::RawDigit>>(MergeDigitLists(*mains, *electrons));
    const std::size_t left = out->size() - mains->size();
    std::cout << " ELEC DIGIT SIZE " << left << std::endl;
    std::cout << " NEW DIG SIZE " << out->size() << std::endl;
    evt.put(std::move(out));
  }

private:
  std::string fRawDigitModule, fElectronRawDigitModule;
};

}  // namespace murem

DEFINE_ART_MODULE(murem::MergeDigits)
