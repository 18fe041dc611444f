#pragma once
// art::SourceHelper: makes the principals a source hands to the framework. Copyable; the caller
// of make*Principal owns the result until it passes it to the framework through readNext.

#include "art/Framework/Principal/Principal.h"
#include "art/Framework/Principal/ProductRegistry.h"

namespace art {
  class SourceHelper {
  public:
    explicit SourceHelper(ProductRegistry const& reg) : fRegistry(&reg) {}

    RunPrincipal*
    makeRunPrincipal(RunNumber_t r, Timestamp const& t) const
    {
      return new RunPrincipal(RunAuxiliary(RunID(r), t), *fRegistry);
    }
    SubRunPrincipal*
    makeSubRunPrincipal(RunNumber_t r, SubRunNumber_t s, Timestamp const& t) const
    {
      return new SubRunPrincipal(SubRunAuxiliary(SubRunID(r, s), t), *fRegistry);
    }
    EventPrincipal*
    makeEventPrincipal(RunNumber_t r,
                       SubRunNumber_t s,
                       EventNumber_t e,
                       Timestamp const& t,
                       bool isRealData = true,
                       EventAuxiliary::ExperimentType et = EventAuxiliary::Data) const
    {
      return new EventPrincipal(EventAuxiliary(EventID(r, s, e), t, isRealData, et), *fRegistry);
    }

  private:
    ProductRegistry const* fRegistry;
  };
} // namespace art
