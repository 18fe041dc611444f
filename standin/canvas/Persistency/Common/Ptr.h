#pragma once
// art::Ptr<T>: a persistent reference to element `key` of a std::vector product.
//
// It stores (ProductID, key) and caches the element's address after the first resolution, so
// later get()/->/* are one branch and a pointer chase. The cached address is valid while the
// product lives (until its event has been written). sizeof(Ptr) is 32 bytes and Ptr is
// trivially copyable, so copying a PtrVector is a memcpy.

#include "canvas/Persistency/Common/EDProduct.h"
#include "canvas/Persistency/Common/EDProductGetter.h"
#include "canvas/Persistency/Provenance/ProductID.h"
#include "canvas/Utilities/Exception.h"

#include <cstddef>
#include <iosfwd>
#include <limits>
#include <ostream>
#include <type_traits>
#include <typeinfo>

namespace art {
  namespace detail {
    [[noreturn]] void throwPtrError(errors::ErrorCodes, char const* what, ProductID, std::size_t key,
                                    std::type_info const& type);

    /// Element `key` of `p` typed as T (exact type or a public base of the element type).
    /// Throws InvalidReference when out of range, TypeConversion when unrelated.
    template <class T>
    T const*
    elementAs(EDProduct const& p, ProductID id, std::size_t key)
    {
      if (p.elementType() == typeid(T)) {
        if (void const* a = p.elementAddress(key))
          return static_cast<T const*>(a);
        throwPtrError(errors::InvalidReference, "key out of range", id, key, typeid(T));
      }
      if (p.elementType() == typeid(void))
        throwPtrError(errors::ProductDoesNotSupportPtr, "product is not a vector", id, key, typeid(T));
      if (key >= p.elementCount())
        throwPtrError(errors::InvalidReference, "key out of range", id, key, typeid(T));
      try {
        p.throwElementAddress(key);
      }
      catch (T const* t) {
        return t;
      }
      catch (...) {
      }
      throwPtrError(errors::TypeConversion, "element type does not derive from the Ptr's type", id,
                    key, typeid(T));
    }

    /// The product of `id`, through `getter` or (when null) the current event's getter.
    inline EDProduct const*
    findProduct(ProductID id, EDProductGetter const* getter)
    {
      if (!getter)
        getter = currentProductGetter();
      return getter ? getter->getIt(id) : nullptr;
    }
  } // namespace detail

  template <class T>
  class Ptr {
  public:
    using key_type = std::size_t;
    using value_type = T;
    using const_pointer = T const*;
    using const_reference = T const&;
    static constexpr key_type invalidKey = std::numeric_limits<key_type>::max();

    /// A null Ptr.
    Ptr() = default;

    /// Element `key` of the vector a (valid) Handle or ValidHandle refers to.
    template <class H>
      requires requires(H const& h) {
        h.id();
        (*h.product())[0];
      }
    Ptr(H const& h, key_type key) : fID(h.id()), fKey(key)
    {
      auto const& v = *h.product(); // throws ProductNotFound for an invalid handle
      if (key >= v.size())
        detail::throwPtrError(errors::InvalidReference, "key out of range", fID, key, typeid(T));
      fItem = &v[key];
    }

    /// Element `key` of the product `id`, resolved lazily through `getter` (nullptr: the
    /// current event).
    Ptr(ProductID const& id, key_type key, EDProductGetter const* getter)
      : fID(id), fKey(key), fGetter(getter)
    {}

    /// An already resolved element of product `id`.
    Ptr(ProductID const& id, T const* item, key_type key) : fID(id), fKey(key), fItem(item) {}

    /// Conversion from a Ptr to a derived type.
    template <class U>
      requires(!std::is_same_v<U, T> && std::is_convertible_v<U const*, T const*>)
    Ptr(Ptr<U> const& o)
      : fID(o.id()), fKey(o.key()), fItem(o.cachedItem()), fGetter(o.productGetter())
    {}

    /// The element, nullptr for a null Ptr. Throws when a non-null Ptr cannot be resolved.
    T const* get() const { return fItem ? fItem : resolve(); }
    T const& operator*() const { return *nonNull(); }
    T const* operator->() const { return nonNull(); }
    explicit operator bool() const { return isNonnull(); }

    bool isNull() const { return !fID.isValid() && !fItem; }
    bool isNonnull() const { return !isNull(); }
    /// True when the element can be reached now.
    bool isAvailable() const
    {
      if (fItem)
        return true;
      if (isNull())
        return false;
      EDProduct const* p = detail::findProduct(fID, fGetter);
      return p && fKey < p->elementCount();
    }

    key_type key() const { return fKey; }
    ProductID id() const { return fID; }
    EDProductGetter const* productGetter() const { return fGetter; }
    /// The cached address (nullptr before the first resolution).
    T const* cachedItem() const { return fItem; }

  private:
    T const*
    resolve() const
    {
      if (isNull())
        return nullptr;
      EDProductGetter const* getter = fGetter ? fGetter : detail::currentProductGetter();
      ProductElements const e = getter ? getter->elementsFor(fID) : ProductElements{};
      // An element of a vector of exactly T: its address from where the elements lie.
      if (e.type && *e.type == typeid(T) && fKey < e.count && (fKey == 0 || e.stride == sizeof(T)))
        return fItem = reinterpret_cast<T const*>(e.first + fKey * sizeof(T));
      EDProduct const* p = e.product;
      if (!p)
        detail::throwPtrError(errors::ProductNotFound, "product not available", fID, fKey, typeid(T));
      fItem = detail::elementAs<T>(*p, fID, fKey);
      return fItem;
    }
    T const*
    nonNull() const
    {
      if (fItem)
        return fItem;
      if (isNull())
        detail::throwPtrError(errors::NullPointerError, "dereference of a null Ptr", fID, fKey,
                              typeid(T));
      return resolve();
    }

    ProductID fID;
    key_type fKey = invalidKey;
    mutable T const* fItem = nullptr;
    EDProductGetter const* fGetter = nullptr;
  };

  /// Equal when both refer to the same (ProductID, key); null Ptrs are equal to each other.
  template <class T, class U>
  bool
  operator==(Ptr<T> const& a, Ptr<U> const& b)
  {
    if (a.isNull() || b.isNull())
      return a.isNull() && b.isNull();
    return a.id() == b.id() && a.key() == b.key();
  }
  template <class T, class U>
  bool
  operator!=(Ptr<T> const& a, Ptr<U> const& b)
  {
    return !(a == b);
  }
  /// Orders by ProductID, then key.
  template <class T, class U>
  bool
  operator<(Ptr<T> const& a, Ptr<U> const& b)
  {
    return a.id() != b.id() ? a.id() < b.id() : a.key() < b.key();
  }

  template <class T>
  std::ostream&
  operator<<(std::ostream& os, Ptr<T> const& p)
  {
    return os << "(" << p.id() << ", " << p.key() << ")";
  }
} // namespace art
