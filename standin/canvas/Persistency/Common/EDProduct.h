#pragma once
// art::EDProduct: the type-erased base of every product the framework stores (art::Wrapper<T>).
// It answers what Ptrs and reverse association lookups need without knowing T.

#include <cstddef>
#include <memory>
#include <typeinfo>

namespace art {
  class EDProduct {
  public:
    virtual ~EDProduct();

    /// The wrapped object (nullptr when absent), for writers.
    virtual void const* productAddress() const = 0;
    /// The type T of the wrapped product.
    virtual std::type_info const& productType() const = 0;
    /// The element type when the product is a std::vector, else typeid(void).
    virtual std::type_info const& elementType() const = 0;
    /// Number of elements of a vector product, 0 otherwise.
    virtual std::size_t elementCount() const = 0;
    /// Address of element `key` of a vector product; nullptr when out of range or not a vector.
    virtual void const* elementAddress(std::size_t key) const = 0;
    /// Throws a pointer to element `key` typed as the element type, so that a catch of a base
    /// class pointer performs the upcast a Ptr<Base> into a vector<Derived> needs.
    /// Precondition: key < elementCount().
    virtual void throwElementAddress(std::size_t key) const = 0;
    /// For an association product, the same pairs with the sides swapped; else nullptr.
    virtual std::unique_ptr<EDProduct> makeReversed() const = 0;
  };
} // namespace art
