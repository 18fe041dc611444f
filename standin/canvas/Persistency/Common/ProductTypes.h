#pragma once
// The product types this program can make from type-erased readers: for each registered T, how
// to make an empty art::Wrapper<T> (the object an event-file branch holds). Event-file readers use it; a
// type is registered by produces<T>/reconstitutes<T> and by the I/O dictionary of its library
// (art::registerProduct<T>() for each art::Wrapper<T> it selects).

#include "canvas/Persistency/Common/Wrapper.h"

#include <memory>
#include <typeinfo>

namespace art {
  namespace detail {
    struct ProductType {
      std::type_info const* type;        // T
      std::type_info const* wrapperType; // art::Wrapper<T>
      std::unique_ptr<EDProduct> (*makeEmpty)(); // an absent Wrapper<T>
    };
    void addProductType(ProductType const&);
    /// The registered entry of a type T, or nullptr.
    ProductType const* findProductType(std::type_info const&);
    /// The registered entry whose Wrapper<T> has this type, or nullptr.
    ProductType const* findProductTypeOfWrapper(std::type_info const&);

    template <class T>
    std::unique_ptr<EDProduct>
    makeEmptyWrapper()
    {
      return std::make_unique<Wrapper<T>>();
    }
  } // namespace detail

  /// Makes T readable from event files in this program (idempotent).
  template <class T>
  void
  registerProduct()
  {
    if constexpr (std::is_default_constructible_v<T>)
      detail::addProductType(detail::ProductType{&typeid(T), &typeid(Wrapper<T>), &detail::makeEmptyWrapper<T>});
  }
} // namespace art
