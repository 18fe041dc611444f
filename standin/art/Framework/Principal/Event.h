#pragma once
// art::Event: a module's view of one event (its ID, time, and products).

#include "art/Framework/Principal/DataViewImpl.h"

namespace art {
  class Event : public DataViewImpl {
  public:
    Event(EventPrincipal& ep, ModuleDescription const* md, ProductDeclarations const* declared = nullptr)
      : DataViewImpl(ep, md, declared), fEP(&ep)
    {}
    EventID const& id() const { return fEP->id(); }
    RunNumber_t run() const { return fEP->id().run(); }
    SubRunNumber_t subRun() const { return fEP->id().subRun(); }
    EventNumber_t event() const { return fEP->id().event(); }
    Timestamp const& time() const { return fEP->time(); }
    bool isRealData() const { return fEP->aux().isRealData(); }
    EventAuxiliary::ExperimentType experimentType() const { return fEP->aux().experimentType(); }

  private:
    EventPrincipal const* fEP;
  };
} // namespace art
