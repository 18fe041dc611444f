#pragma once
// art::Assns<L, R, D>: a list of (Ptr<L>, Ptr<R>) pairs, optionally with a datum of type D per
// pair. A stored Assns<L,R> also answers lookups of Assns<R,L> under the same tag: the
// framework builds the reversed view on demand (pairs in the same order).

#include "canvas/Persistency/Common/Ptr.h"
#include "canvas/Persistency/Common/Wrapper.h"

#include <utility>
#include <vector>

namespace art {
  namespace detail {
    template <class D>
    struct AssnsData {
      std::vector<D> fData;
    };
    template <>
    struct AssnsData<void> {};
  } // namespace detail

  template <class L, class R, class D = void>
  class Assns {
  public:
    using left_t = L;
    using right_t = R;
    using data_t = D;
    using assn_t = std::pair<Ptr<L>, Ptr<R>>;
    using const_iterator = typename std::vector<assn_t>::const_iterator;
    using size_type = std::size_t;

    Assns() = default;

    size_type size() const { return fPairs.size(); }
    bool empty() const { return fPairs.empty(); }
    const_iterator begin() const { return fPairs.begin(); }
    const_iterator end() const { return fPairs.end(); }
    assn_t const& operator[](size_type i) const { return fPairs[i]; }
    /// Bounds-checked access; throws std::out_of_range.
    assn_t const& at(size_type i) const { return fPairs.at(i); }

    /// Adds one pair; either side may be null.
    void addSingle(Ptr<L> const& l, Ptr<R> const& r)
      requires std::is_void_v<D>
    {
      fPairs.emplace_back(l, r);
    }
    template <class DD = D>
      requires(!std::is_void_v<DD>)
    void addSingle(Ptr<L> const& l, Ptr<R> const& r, DD const& d)
    {
      fPairs.emplace_back(l, r);
      fExtra.fData.push_back(d);
    }
    /// The datum of pair i.
    template <class DD = D>
      requires(!std::is_void_v<DD>)
    DD const& data(size_type i) const
    {
      return fExtra.fData.at(i);
    }

    void swap(Assns& o) noexcept
    {
      fPairs.swap(o.fPairs);
      if constexpr (!std::is_void_v<D>)
        fExtra.fData.swap(o.fExtra.fData);
    }
    void reserve(size_type n) { fPairs.reserve(n); }

    /// The same pairs with the sides swapped, in the same order.
    Assns<R, L, D> reversed() const
    {
      Assns<R, L, D> r;
      r.reserve(size());
      for (size_type i = 0; i < size(); ++i) {
        if constexpr (std::is_void_v<D>)
          r.addSingle(fPairs[i].second, fPairs[i].first);
        else
          r.addSingle(fPairs[i].second, fPairs[i].first, fExtra.fData[i]);
      }
      return r;
    }

  private:
    std::vector<assn_t> fPairs;
    [[no_unique_address]] detail::AssnsData<D> fExtra;
  };

  namespace detail {
    template <class L, class R, class D>
    struct ReverseProduct<Assns<L, R, D>> {
      static constexpr bool value = true;
      using type = Assns<R, L, D>;
      static type reverse(Assns<L, R, D> const& a) { return a.reversed(); }
    };
    template <class T>
    struct IsAssns : std::false_type {};
    template <class L, class R, class D>
    struct IsAssns<Assns<L, R, D>> : std::true_type {};
  } // namespace detail
} // namespace art
