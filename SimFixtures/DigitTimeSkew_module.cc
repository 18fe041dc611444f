// Test support: a copy of the raw digits with a whole number of TDC ticks added per DCM, to
// inject DCM clock skews into simulated digits. "DigitLabel" ("daq"); "DCMs" (absolute DCM
// numbers 12 (diblock - 1) + DCM) and "Ticks" (one shift per listed DCM) of equal length. The
// shifts are written to "SkewFile" ("dcm_tick_skew.csv") in the DCM timing constants file's
// form (dcmoffset = ticks x "TickNS", 15.625 ns) for the checks.
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DAQChannelMap/DAQChannelMap.h"
#include "RawData/RawDigit.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace simfix {

class DigitTimeSkew : public art::EDProducer {
public:
  explicit DigitTimeSkew(const fhicl::ParameterSet& p)
    : fDigitLabel(p.get<std::string>("DigitLabel", "daq")),
      fSkewFile(p.get<std::string>("SkewFile", "dcm_tick_skew.csv")),
      fTickNS(p.get<double>("TickNS", 15.625))
  {
    const auto dcms = p.get<std::vector<int>>("DCMs");
    const auto ticks = p.get<std::vector<int>>("Ticks");
    if (dcms.size() != ticks.size())
      throw cet::exception("Configuration") << "DigitTimeSkew: \"DCMs\" and \"Ticks\" must have equal lengths\n";
    for (std::size_t i = 0; i < dcms.size(); ++i) {
      if (dcms[i] < 1 || dcms[i] > 168)
        throw cet::exception("Configuration") << "DigitTimeSkew: DCM " << dcms[i] << " of \"DCMs\" is outside 1..168\n";
      fTicks[dcms[i]] = ticks[i];
    }
    produces<std::vector<rawdata::RawDigit>>();
  }

  void beginJob() override
  {
    std::FILE* f = std::fopen(fSkewFile.c_str(), "w");
    if (!f) throw cet::exception("DigitTimeSkew") << "cannot create \"" << fSkewFile << "\"\n";
    std::fprintf(f, "#dcmoffset,sigma,stats,channel,tv\n");
    for (const auto& [d, t] : fTicks)
      std::fprintf(f, "%.9g,0,0,%d,1\n", t * fTickNS, (d % 12 ? d / 12 + 1 : d / 12) * 1000 + (d % 12 ? d % 12 : 12));
    if (std::fclose(f) != 0) throw cet::exception("DigitTimeSkew") << "cannot write \"" << fSkewFile << "\"\n";
  }

  void produce(art::Event& evt) override
  {
    auto out = std::make_unique<std::vector<rawdata::RawDigit>>(*evt.getValidHandle<std::vector<rawdata::RawDigit>>(fDigitLabel));
    for (rawdata::RawDigit& d : *out) {
      const unsigned dc = d.DaqChannel();
      const int dcm = 12 * (int(daqchannelmap::DAQChannelMap::getDiBlock(dc)) - 1) + int(daqchannelmap::DAQChannelMap::getDCM(dc));
      const auto it = fTicks.find(dcm);
      if (it == fTicks.end() || d.NTDC() == 0) continue;
      d.SetTDC(d.TDC() + it->second);
    }
    evt.put(std::move(out));
  }

private:
  std::string fDigitLabel, fSkewFile;
  double fTickNS;
  std::map<int, int> fTicks;
};

}  // namespace simfix

DEFINE_ART_MODULE(simfix::DigitTimeSkew)
