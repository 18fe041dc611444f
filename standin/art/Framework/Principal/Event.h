#pragma once
// art::Event: a module's view of one event (its ID, time, and products).

#include "art/Framework/Principal/DataViewImpl.h"
#include "art/Framework/Principal/Run.h"
#include "art/Framework/Principal/SubRun.h"

#include <memory>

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
    /// Read-only views of the event's subrun and run.
    SubRun const& getSubRun() const
    {
      if (!fSubRunView)
        fSubRunView = std::make_unique<SubRun>(const_cast<SubRunPrincipal&>(*fEP->subRunPrincipal()), nullptr);
      return *fSubRunView;
    }
    Run const& getRun() const
    {
      if (!fRunView)
        fRunView = std::make_unique<Run>(
          const_cast<RunPrincipal&>(*fEP->subRunPrincipal()->runPrincipal()), nullptr);
      return *fRunView;
    }

  private:
    EventPrincipal const* fEP;
    mutable std::unique_ptr<SubRun> fSubRunView;
    mutable std::unique_ptr<Run> fRunView;
  };
} // namespace art
