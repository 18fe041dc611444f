// Test producer of reweight tables for the summary producer's flux jobs: one
// rwgt::GENIEReweightTable per generator record, associated with it, with "Knobs" (a list, the
// k-th event of the job takes entry k modulo its length) knobs; knob i has the weights
// 1 - 0.2 (i + 1), 1 - 0.1 (i + 1), 1 + 0.1 (i + 1), 1 + 0.2 (i + 1).
#include <memory>
#include <string>
#include <vector>

#include "Simulation/GENIEReweightTable.h"
#include "Utilities/AssociationUtil.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "canvas/Persistency/Common/Assns.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"
#include "nusimdata/SimulationBase/MCTruth.h"

namespace zevtest {

class ReweightPlanter : public art::EDProducer {
 public:
  explicit ReweightPlanter(const fhicl::ParameterSet& p)
      : art::EDProducer(p),
        fGeneratorLabel(p.get<std::string>("GeneratorLabel", "generator")),
        fKnobs(p.get<std::vector<unsigned>>("Knobs")) {
    if (fKnobs.empty()) throw cet::exception("ReweightPlanter") << "\"Knobs\" must not be empty\n";
    produces<std::vector<rwgt::GENIEReweightTable>>();
    produces<art::Assns<rwgt::GENIEReweightTable, simb::MCTruth>>();
  }

  void produce(art::Event& evt) override {
    const unsigned knobs = fKnobs[fEvents++ % fKnobs.size()];
    auto tables = std::make_unique<std::vector<rwgt::GENIEReweightTable>>();
    auto assns = std::make_unique<art::Assns<rwgt::GENIEReweightTable, simb::MCTruth>>();
    art::Handle<std::vector<simb::MCTruth>> truths;
    evt.getByLabel(fGeneratorLabel, truths);
    for (std::size_t i = 0; truths.isValid() && i < truths->size(); ++i) {
      rwgt::GENIEReweightTable table;
      for (unsigned k = 0; k < knobs; ++k) {
        const double step = 0.1 * (k + 1);
        table.SetWeights(k, 1 - 2 * step, 1 - step, 1 + step, 1 + 2 * step);
      }
      tables->push_back(std::move(table));
      util::CreateAssn(*this, evt, *tables, art::Ptr<simb::MCTruth>(truths, i), *assns);
    }
    evt.put(std::move(tables));
    evt.put(std::move(assns));
  }

 private:
  std::string fGeneratorLabel;
  std::vector<unsigned> fKnobs;
  unsigned long fEvents = 0;
};

}  // namespace zevtest

DEFINE_ART_MODULE(zevtest::ReweightPlanter)
