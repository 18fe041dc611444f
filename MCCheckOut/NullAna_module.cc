// mcchk::NullAna: a heartbeat; counts the events that reach it and prints every n-th.
#include <cstdio>

#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace mcchk {

class NullAna : public art::EDAnalyzer {
public:
  explicit NullAna(const fhicl::ParameterSet& p) : art::EDAnalyzer(p), prescale(p.get<int>("Prescale"))
  {
    // Every n-th event needs n >= 1 (0 would divide by zero).
    if (prescale <= 0)
      throw cet::exception("Configuration") << "NullAna: \"Prescale\" must be greater than 0, not " << prescale;
  }
  void analyze(const art::Event&) override
  {
    ++counter;
    if (counter % prescale == 0) {
      std::printf("Event %d - Passed\n", counter);
      std::fflush(stdout);
    }
  }

private:
  int counter = 0;
  int prescale;
};

}  // namespace mcchk

DEFINE_ART_MODULE(mcchk::NullAna)
