#pragma once
// art::EDFilter: base of modules that decide whether an event continues along its path. Filters
// may put products; those put before a false result are kept.

#include "art/Framework/Core/FileBlock.h"
#include "art/Framework/Core/detail/ProducingModule.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Run.h"
#include "art/Framework/Principal/SubRun.h"
#include "fhiclcpp/ParameterSet.h"

namespace art {
  class EDFilter : public detail::ProducingModule {
  public:
    static constexpr bool Pass = true;
    static constexpr bool Fail = false;

    EDFilter() = default;
    explicit EDFilter(fhicl::ParameterSet const&) {}
    ~EDFilter() override;

    virtual bool filter(Event&) = 0;
    virtual void beginJob();
    virtual void endJob();
    virtual void reconfigure(fhicl::ParameterSet const&);
    /// The results of the run and subrun hooks are ignored.
    virtual bool beginRun(Run&);
    virtual bool endRun(Run&);
    virtual bool beginSubRun(SubRun&);
    virtual bool endSubRun(SubRun&);
    virtual void respondToOpenInputFile(FileBlock const&);
    virtual void respondToCloseInputFile(FileBlock const&);
  };
} // namespace art
