#pragma once
// art::Handle<T> and art::ValidHandle<T>: the result of a product lookup.
//
// A Handle from a failed lookup is invalid and remembers why; dereferencing it throws that
// art::Exception(ProductNotFound). failedToGet() is true only after a failed lookup (a default
// Handle is invalid but has not failed).

#include "art/Framework/Principal/Provenance.h"
#include "canvas/Utilities/Exception.h"

#include <memory>

namespace art {
  template <class T>
  class Handle {
  public:
    using element_type = T;

    Handle() = default;
    Handle(T const* prod, Provenance prov) : fProduct(prod), fProvenance(prov) {}
    explicit Handle(std::shared_ptr<art::Exception const> whyFailed) : fWhyFailed(std::move(whyFailed)) {}

    bool isValid() const { return fProduct != nullptr; }
    bool failedToGet() const { return fWhyFailed != nullptr; }
    /// The product; throws the lookup's ProductNotFound (or NullPointerError for a default handle).
    T const* product() const
    {
      if (!fProduct)
        throwInvalid();
      return fProduct;
    }
    T const& operator*() const { return *product(); }
    T const* operator->() const { return product(); }
    ProductID id() const { return fProvenance.productID(); }
    Provenance const* provenance() const { return fProvenance.isValid() ? &fProvenance : nullptr; }
    std::shared_ptr<art::Exception const> whyFailed() const { return fWhyFailed; }
    void clear() { *this = Handle(); }
    void swap(Handle& o) noexcept { std::swap(*this, o); }

  private:
    [[noreturn]] void throwInvalid() const
    {
      if (fWhyFailed)
        throw *fWhyFailed;
      throw Exception(errors::NullPointerError) << "Attempt to dereference an empty art::Handle.\n";
    }

    T const* fProduct = nullptr;
    Provenance fProvenance;
    std::shared_ptr<art::Exception const> fWhyFailed;
  };

  template <class T>
  class ValidHandle {
  public:
    using element_type = T;
    ValidHandle(T const* prod, Provenance prov) : fProduct(prod), fProvenance(prov) {}
    T const* product() const { return fProduct; }
    T const& operator*() const { return *fProduct; }
    T const* operator->() const { return fProduct; }
    operator T const*() const { return fProduct; }
    bool isValid() const { return true; }
    ProductID id() const { return fProvenance.productID(); }
    Provenance const* provenance() const { return &fProvenance; }

  private:
    T const* fProduct;
    Provenance fProvenance;
  };

  /// True when the handle's lookup succeeded.
  template <class T>
  bool
  isValid(Handle<T> const& h)
  {
    return h.isValid();
  }
} // namespace art
