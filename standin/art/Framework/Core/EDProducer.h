#pragma once
// art::EDProducer: base of modules that put products into the event (and run and subrun).

#include "art/Framework/Core/FileBlock.h"
#include "art/Framework/Core/detail/ProducingModule.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Run.h"
#include "art/Framework/Principal/SubRun.h"
#include "fhiclcpp/ParameterSet.h"

namespace art {
  class EDProducer : public detail::ProducingModule {
  public:
    EDProducer() = default;
    explicit EDProducer(fhicl::ParameterSet const&) {}
    ~EDProducer() override;

    virtual void produce(Event&) = 0;
    virtual void beginJob();
    virtual void endJob();
    virtual void reconfigure(fhicl::ParameterSet const&);
    virtual void beginRun(Run&);
    virtual void endRun(Run&);
    virtual void beginSubRun(SubRun&);
    virtual void endSubRun(SubRun&);
    virtual void respondToOpenInputFile(FileBlock const&);
    virtual void respondToCloseInputFile(FileBlock const&);
  };
} // namespace art
