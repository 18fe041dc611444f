#pragma once
// art::detail::ProducingModule: what the two module bases that put products (EDProducer and
// EDFilter) offer their modules — declaring products, the IDs they will have, random engines.

#include "art/Framework/Core/detail/ModuleBase.h"

#include <string>

namespace art {
  class Event;
}

namespace art::detail {
  class ProducingModule : public ModuleBase {
  public:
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

  protected:
    ProducingModule() = default;
  };
} // namespace art::detail
