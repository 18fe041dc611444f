// One reweight table per generated interaction: the weights of the interaction when one knob of
// the generator's models moves by -2, -1, +1 or +2 standard deviations, for knobs 1 to 67 except
// the formation zone (50). The 268 calculators are configured once, at the start of the job.
#include <memory>
#include <string>
#include <vector>

#include "Messenger/Messenger.h"
#include "Simulation/GENIEReweightTable.h"
#include "Utilities/AssociationUtil.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "canvas/Persistency/Common/Assns.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "cetlib_except/exception.h"
#include "messagefacility/MessageLogger/MessageLogger.h"
#include "nusimdata/SimulationBase/GTruth.h"
#include "nusimdata/SimulationBase/MCTruth.h"
#include "nutools/NuReweight/NuReweight.h"
#include "nutools/NuReweight/ReweightLabel.h"

namespace rwgt {

class MakeGENIEReweightTable : public art::EDProducer {
public:
  explicit MakeGENIEReweightTable(fhicl::ParameterSet const& pset);
  void beginJob() override;
  void produce(art::Event& evt) override;

  /// Calculators built so far (268 after the start of the job).
  static long CalculatorsBuilt() { return fCalculatorsBuilt; }

private:
  static void Require(bool ok, const char* condition) {
    if (!ok) throw cet::exception("MakeGENIEReweightTable") << "broken condition: " << condition << "\n";
  }

  std::string fGeneratorLabel;
  // Calculator of knob k at index k for each shift; index 0 stays empty.
  std::vector<std::unique_ptr<NuReweight>> fRWsMinus2, fRWsMinus1, fRWsPlus1, fRWsPlus2;
  static long fCalculatorsBuilt;
};

long MakeGENIEReweightTable::fCalculatorsBuilt = 0;

MakeGENIEReweightTable::MakeGENIEReweightTable(fhicl::ParameterSet const& pset)
    : fGeneratorLabel(pset.get<std::string>("GeneratorLabel")) {
  produces<std::vector<GENIEReweightTable>>();
  produces<art::Assns<GENIEReweightTable, simb::MCTruth>>();
}

void MakeGENIEReweightTable::beginJob() {
  mf::LogInfo("MakeGENIEReweightTable") << "Initializing GENIE reweight calculators...";
  genie::Messenger* msg = genie::Messenger::Instance();
  msg->SetPriorityLevel("PDG", log4cpp::Priority::Value(400));
  msg->SetPriorityLevel("ReW", log4cpp::Priority::Value(400));
  msg->SetPriorityLevel("Spline", log4cpp::Priority::Value(400));
  msg->SetPriorityLevel("Target", log4cpp::Priority::Value(300));
  msg->SetPriorityLevel("GENIEReweight", log4cpp::Priority::Value(400));
  std::vector<std::unique_ptr<NuReweight>>* byShift[4] = {&fRWsMinus2, &fRWsMinus1, &fRWsPlus1, &fRWsPlus2};
  const double shifts[4] = {-2, -1, 1, 2};
  for (auto* v : byShift) v->resize(kNReweightLabels);
  for (int k = 1; k < kNReweightLabels; ++k) {
    for (int s = 0; s < 4; ++s) {
      auto rw = std::make_unique<NuReweight>();
      rw->AddReweightValue(static_cast<EReweightLabel>(k), shifts[s]);
      rw->Configure();
      (*byShift[s])[k] = std::move(rw);
      ++fCalculatorsBuilt;
    }
  }
  mf::LogInfo("MakeGENIEReweightTable") << "Done initializing GENIE reweight calculators...";
}

void MakeGENIEReweightTable::produce(art::Event& evt) {
  auto tables = std::make_unique<std::vector<GENIEReweightTable>>();
  auto assns = std::make_unique<art::Assns<GENIEReweightTable, simb::MCTruth>>();
  art::Handle<std::vector<simb::MCTruth>> mctruths;
  evt.getByLabel(fGeneratorLabel, mctruths);
  Require(mctruths.isValid(), "!mctruths.failedToGet()");
  art::FindManyP<simb::GTruth> fmp(mctruths, evt, fGeneratorLabel);
  Require(fmp.isValid(), "fmp.isValid()");
  for (size_t i = 0; i < mctruths->size(); ++i) {
    const std::vector<art::Ptr<simb::GTruth>> gtruths = fmp.at(i);
    Require(gtruths.size() == 1, "gtruths.size() == 1");
    const simb::GTruth& gtruth = *gtruths[0];
    if (gtruth.fgQ2 < 0) continue;
    const simb::MCTruth& truth = (*mctruths)[i];
    GENIEReweightTable table;
    for (int k = 1; k < kNReweightLabels; ++k) {
      if (k == fReweightFormZone) continue;
      table.SetWeights(k, fRWsMinus2[k]->CalcWeight(truth, gtruth), fRWsMinus1[k]->CalcWeight(truth, gtruth),
                       fRWsPlus1[k]->CalcWeight(truth, gtruth), fRWsPlus2[k]->CalcWeight(truth, gtruth));
    }
    tables->push_back(std::move(table));
    util::CreateAssn(*this, evt, *tables, art::Ptr<simb::MCTruth>(mctruths, i), *assns);
  }
  evt.put(std::move(tables));
  evt.put(std::move(assns));
}

}  // namespace rwgt

DEFINE_ART_MODULE(rwgt::MakeGENIEReweightTable)
