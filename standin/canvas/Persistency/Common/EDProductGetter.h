#pragma once
// art::EDProductGetter: finds a product by its ProductID, for Ptrs that resolve lazily.

#include "canvas/Persistency/Provenance/ProductID.h"

#include <cstddef>
#include <typeinfo>

namespace art {
  class EDProduct;

  /// A product and, for a vector product, where its elements lie: what a Ptr needs to reach
  /// element `key` without asking the product (a collection of Ptrs into one product resolves
  /// each of them this way).
  struct ProductElements {
    EDProduct const* product = nullptr;
    std::type_info const* type = nullptr; ///< the element type; null when absent or not a vector
    char const* first = nullptr;
    std::size_t count = 0;
    std::size_t stride = 0; ///< bytes from one element to the next (0 for fewer than two)
    /// The elements of `p` (nothing for a null product).
    static ProductElements of(EDProduct const* p);
  };

  class EDProductGetter {
  public:
    virtual ~EDProductGetter();
    /// The product with this ID, or nullptr when it is not (or not yet) in the principal.
    virtual EDProduct const* getIt(ProductID) const = 0;
    /// The product with this ID and its elements; getters that keep products for their life
    /// remember the answer, this default asks getIt each time.
    virtual ProductElements elementsOf(ProductID id) const { return ProductElements::of(getIt(id)); }
    /// elementsOf, answered inline when `id` is the product this getter remembered last: the
    /// Ptrs of a collection mostly point into one product, and this spares each of them the
    /// virtual call.
    ProductElements
    elementsFor(ProductID id) const
    {
      if (fLast.elements.product && fLast.id == id)
        return fLast.elements;
      return elementsOf(id);
    }

  protected:
    /// For getters whose products stay where they are, unchanged, for the getter's life: the
    /// answer elementsFor gives for `id` from now on (until forgetLast).
    void rememberLast(ProductID id, ProductElements const& e) const { fLast = {id, e}; }
    void forgetLast() const { fLast = {}; }

  private:
    struct Remembered {
      ProductID id;
      ProductElements elements;
    };
    mutable Remembered fLast{};
  };

  namespace detail {
    extern EDProductGetter const* gCurrentProductGetter; // set through setCurrentProductGetter
    /// The getter of the event being processed (searching its subrun and run as well); the
    /// framework sets it for each event. Ptrs read from files carry no getter and resolve here
    /// (inline: each of them asks on its first resolution).
    inline EDProductGetter const*
    currentProductGetter()
    {
      return gCurrentProductGetter;
    }
    void setCurrentProductGetter(EDProductGetter const*);
  } // namespace detail
} // namespace art
