// The weight calculator on the experiment's truth records: converts a truth record and its
// generator record to the generator's event record (with the same field mapping as the
// analysis-record reweighting uses) and weighs it.
#pragma once

#include "nutools/NuReweight/GENIEReweight.h"
#include "nusimdata/SimulationBase/GTruth.h"
#include "nusimdata/SimulationBase/MCTruth.h"

namespace rwgt {

class NuReweight : public GENIEReweight {
public:
  NuReweight() = default;
  /// Weight of the interaction (both records taken by copy).
  double CalcWeight(simb::MCTruth truth, simb::GTruth gtruth);
  /// The event record CalcWeight weighs.
  static genie::EventRecord RetrieveGHEP(const simb::MCTruth& truth, const simb::GTruth& gtruth);
};

}  // namespace rwgt
