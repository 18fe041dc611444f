#pragma once
// art::Wrapper<T>: owns one product of type T inside the framework.

#include "canvas/Persistency/Common/EDProduct.h"

#include <memory>
#include <type_traits>
#include <vector>

namespace art {
  namespace detail {
    template <class T>
    struct VectorTraits {
      using element_type = void;
    };
    template <class E, class A>
    struct VectorTraits<std::vector<E, A>> {
      using element_type = E;
    };
    template <class A>
    struct VectorTraits<std::vector<bool, A>> {
      using element_type = void; // no addressable elements
    };

    /// Specialised for art::Assns (in Assns.h): the reversed type and how to build it.
    template <class T>
    struct ReverseProduct {
      static constexpr bool value = false;
    };
  } // namespace detail

  template <class T>
  class Wrapper final : public EDProduct {
  public:
    using element_type = typename detail::VectorTraits<T>::element_type;

    Wrapper() = default;
    /// Takes ownership; a null pointer makes a wrapper whose isPresent() is false.
    explicit Wrapper(std::unique_ptr<T> p) : fObj(std::move(p)) {}

    T const* product() const { return fObj.get(); }
    T const* operator->() const { return fObj.get(); }
    bool isPresent() const { return fObj != nullptr; }
    /// For readers of event files: the object to fill (made on first call), and dropping it
    /// again for a product that was declared but not put.
    T& mutableProduct()
    {
      if (!fObj)
        fObj = std::make_unique<T>();
      return *fObj;
    }
    void clearProduct() { fObj.reset(); }

    void const* productAddress() const override { return fObj.get(); }
    std::type_info const& productType() const override { return typeid(T); }
    std::type_info const& elementType() const override { return typeid(element_type); }
    std::size_t elementCount() const override
    {
      if constexpr (std::is_void_v<element_type>)
        return 0;
      else
        return fObj ? fObj->size() : 0;
    }
    void const* elementAddress(std::size_t key) const override
    {
      if constexpr (std::is_void_v<element_type>)
        return nullptr;
      else
        return fObj && key < fObj->size() ? static_cast<void const*>(&(*fObj)[key]) : nullptr;
    }
    void throwElementAddress(std::size_t key) const override
    {
      if constexpr (!std::is_void_v<element_type>)
        throw static_cast<element_type const*>(&(*fObj)[key]);
    }
    std::unique_ptr<EDProduct> makeReversed() const override
    {
      if constexpr (detail::ReverseProduct<T>::value) {
        using R = typename detail::ReverseProduct<T>::type;
        return std::make_unique<Wrapper<R>>(std::make_unique<R>(detail::ReverseProduct<T>::reverse(*fObj)));
      }
      else
        return nullptr;
    }

  private:
    std::unique_ptr<T> fObj;
  };
} // namespace art
