// Test analyzer of the converter pair: the digits made back from trigger hits ("ConvertedLabel")
// against the original digits ("OriginalLabel"): count, logical channels in order, sample-0 ADC,
// one sample each, the MC bit, one raw trigger, and the run summary of "RunDataLabel" (detector
// "DetId", base name "BaseName"). Prints "ConverterPairCheck: pair agrees" at the end of a job in
// which every event agreed; the first disagreement ends the job naming it.
#include <iostream>
#include <string>
#include <vector>

#include "RawData/RawDigit.h"
#include "RawData/RawTrigger.h"
#include "SummaryData/RunData.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Principal/Run.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace zirtest {

class ConverterPairCheck : public art::EDAnalyzer {
public:
  explicit ConverterPairCheck(const fhicl::ParameterSet& p)
    : fOriginal(p.get<std::string>("OriginalLabel")),
      fConverted(p.get<std::string>("ConvertedLabel")),
      fRunData(p.get<std::string>("RunDataLabel")),
      fDetId(p.get<int>("DetId")),
      fBaseName(p.get<std::string>("BaseName"))
  {}

  void beginRun(const art::Run& run) override
  {
    const auto rd = run.getValidHandle<sumdata::RunData>(fRunData);
    if (rd->DetId() != fDetId || rd->DetGeometryBaseName() != fBaseName || !rd->DetGDMLInfo().empty())
      throw cet::exception("ConverterPairCheck") << "run summary: detector " << rd->DetId() << " base name \""
                                                 << rd->DetGeometryBaseName() << "\"\n";
  }

  void analyze(const art::Event& e) override
  {
    const auto a = e.getValidHandle<std::vector<rawdata::RawDigit>>(fOriginal);
    const auto b = e.getValidHandle<std::vector<rawdata::RawDigit>>(fConverted);
    auto fail = [&](const std::string& what) {
      throw cet::exception("ConverterPairCheck") << "event " << e.event() << ": " << what << "\n";
    };
    if (a->size() != b->size()) fail("digit counts " + std::to_string(a->size()) + " and " + std::to_string(b->size()));
    if (a->empty()) fail("no digits to compare");
    for (std::size_t i = 0; i < a->size(); ++i) {
      const auto &x = (*a)[i], &y = (*b)[i];
      if (x.Channel() != y.Channel() || x.ADC(0) != y.ADC(0) || y.NADC() != 1 || !y.IsMC())
        fail("digit " + std::to_string(i) + " differs");
    }
    const auto t = e.getValidHandle<std::vector<rawdata::RawTrigger>>(fConverted);
    if (t->size() != 1 || !t->front().fTriggerMask_MCBit) fail("raw trigger");
    fDigits += a->size();
  }

  void endJob() override
  {
    if (fDigits > 0) std::cout << "ConverterPairCheck: pair agrees (" << fDigits << " digits)" << std::endl;
  }

private:
  std::string fOriginal, fConverted, fRunData;
  int fDetId;
  std::string fBaseName;
  std::size_t fDigits = 0;
};

}  // namespace zirtest

DEFINE_ART_MODULE(zirtest::ConverterPairCheck)
