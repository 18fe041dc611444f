#pragma once
// art::OutputModule: base of modules that write events, subruns and runs (RootOutput). The
// framework passes only the events that pass the module's SelectEvents.

#include "art/Framework/Core/FileBlock.h"
#include "art/Framework/Core/detail/ModuleBase.h"
#include "art/Framework/Principal/Principal.h"
#include "fhiclcpp/ParameterSet.h"

namespace art {
  class OutputModule : public detail::ModuleBase {
  public:
    explicit OutputModule(fhicl::ParameterSet const&) {}
    ~OutputModule() override;

    virtual void write(EventPrincipal const&) = 0;
    virtual void writeSubRun(SubRunPrincipal const&) = 0;
    virtual void writeRun(RunPrincipal const&) = 0;
    virtual void beginJob();
    virtual void endJob();
    virtual void respondToOpenInputFile(FileBlock const&);
    virtual void respondToCloseInputFile(FileBlock const&);
    /// Called when the job fails: close what is complete and say so.
    virtual void closeAfterFailure();
  };
} // namespace art
