// Test analyzer: records the number of every event that passed the path it selects.
#include <vector>

#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"

namespace zevtest {
std::vector<unsigned> gPassed;

class RecordPassed : public art::EDAnalyzer {
 public:
  explicit RecordPassed(const fhicl::ParameterSet& p) : art::EDAnalyzer(p) {}
  void analyze(const art::Event& e) override { gPassed.push_back(e.event()); }
};
}  // namespace zevtest

DEFINE_ART_MODULE(zevtest::RecordPassed)
