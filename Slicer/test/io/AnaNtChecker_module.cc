// Event-file round trip of the analysis record: compares the records AnaNtWriter put, read back
// from the event file, field by field; a difference names the fields and stops the job.
#include <vector>

#include "Slicer/SlicerAnaNt.h"
#include "Slicer/test/io/AnaNtFields.h"

#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace slicertest {

class AnaNtChecker : public art::EDAnalyzer {
public:
  explicit AnaNtChecker(const fhicl::ParameterSet&) {}
  void analyze(const art::Event& e) override
  {
    const int n = static_cast<int>(e.event());
    const auto& one = *e.getValidHandle<slicer::SlicerAnaNt>("writer");
    const auto& many = *e.getValidHandle<std::vector<slicer::SlicerAnaNt>>("writer");
    std::string diff = Differences(one, FilledRecord(n));
    if (many.size() != 2) diff += " vector size";
    else diff += Differences(many[0], FilledRecord(10 * n)) + Differences(many[1], slicer::SlicerAnaNt());
    if (!diff.empty()) throw cet::exception("AnaNtChecker") << "event " << n << ": fields differ: " << diff << "\n";
  }
};

}  // namespace slicertest

DEFINE_ART_MODULE(slicertest::AnaNtChecker)
