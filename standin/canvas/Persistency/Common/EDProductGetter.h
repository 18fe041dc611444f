#pragma once
// art::EDProductGetter: finds a product by its ProductID, for Ptrs that resolve lazily.

#include "canvas/Persistency/Provenance/ProductID.h"

namespace art {
  class EDProduct;

  class EDProductGetter {
  public:
    virtual ~EDProductGetter();
    /// The product with this ID, or nullptr when it is not (or not yet) in the principal.
    virtual EDProduct const* getIt(ProductID) const = 0;
  };

  namespace detail {
    /// The getter of the event being processed (searching its subrun and run as well); the
    /// framework sets it for each event. Ptrs read from files carry no getter and resolve here.
    EDProductGetter const* currentProductGetter();
    void setCurrentProductGetter(EDProductGetter const*);
  } // namespace detail
} // namespace art
