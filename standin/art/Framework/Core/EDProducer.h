#pragma once
// art::EDProducer: base of modules that put products into the event (and run and subrun).

#include "art/Framework/Core/FileBlock.h"
#include "art/Framework/Core/detail/ModuleBase.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Run.h"
#include "art/Framework/Principal/SubRun.h"
#include "fhiclcpp/ParameterSet.h"

namespace art {
  class EDProducer : public detail::ModuleBase {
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

    /// Declares a product (constructor only; later calls throw LogicError).
    template <class T, BranchType B = InEvent>
    void
    produces(std::string const& instance = {})
    {
      declareProduct<T, B>(instance);
    }
    /// The ID the declared product (T, instance) will have; throws for an undeclared one.
    template <class T, BranchType B = InEvent>
    ProductID
    getProductID(Event const&, std::string const& instance = {}) const
    {
      return declaredProductID<T, B>(instance);
    }
    template <class T, BranchType B = InEvent>
    ProductID
    getProductID(std::string const& instance = {}) const
    {
      return declaredProductID<T, B>(instance);
    }
    /// This module's random engine (constructor only). "G4Engine" seeds and adopts CLHEP's
    /// static engine.
    CLHEP::HepRandomEngine&
    createEngine(long seed, std::string const& kind = "HepJamesRandom", std::string const& label = {})
    {
      return makeEngine(seed, kind, label);
    }
  };
} // namespace art
