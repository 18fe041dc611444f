#pragma once
// art::PtrVector<T>: an ordered list of Ptr<T>, the persistent hit list of clusters and
// vertices.

#include "canvas/Persistency/Common/Ptr.h"

#include <algorithm>
#include <vector>

namespace art {
  template <class T>
  class PtrVector {
    using data_t = std::vector<Ptr<T>>;

  public:
    using value_type = Ptr<T>;
    using size_type = typename data_t::size_type;
    using iterator = typename data_t::iterator;
    using const_iterator = typename data_t::const_iterator;
    using reference = typename data_t::reference;
    using const_reference = typename data_t::const_reference;

    PtrVector() = default;
    /// Conversion from a PtrVector of a derived type.
    template <class U>
      requires(!std::is_same_v<U, T> && std::is_convertible_v<U const*, T const*>)
    PtrVector(PtrVector<U> const& o) : fPtrs(o.begin(), o.end())
    {}

    iterator begin() { return fPtrs.begin(); }
    iterator end() { return fPtrs.end(); }
    const_iterator begin() const { return fPtrs.begin(); }
    const_iterator end() const { return fPtrs.end(); }
    const_iterator cbegin() const { return fPtrs.cbegin(); }
    const_iterator cend() const { return fPtrs.cend(); }

    size_type size() const { return fPtrs.size(); }
    bool empty() const { return fPtrs.empty(); }
    size_type capacity() const { return fPtrs.capacity(); }
    void reserve(size_type n) { fPtrs.reserve(n); }
    void clear() { fPtrs.clear(); }
    void shrink_to_fit() { fPtrs.shrink_to_fit(); }

    reference operator[](size_type i) { return fPtrs[i]; }
    const_reference operator[](size_type i) const { return fPtrs[i]; }
    /// Bounds-checked access; throws std::out_of_range.
    const_reference at(size_type i) const { return fPtrs.at(i); }
    const_reference front() const { return fPtrs.front(); }
    const_reference back() const { return fPtrs.back(); }

    template <class U>
      requires std::is_convertible_v<U const*, T const*>
    void push_back(Ptr<U> const& p)
    {
      fPtrs.push_back(Ptr<T>(p));
    }
    void pop_back() { fPtrs.pop_back(); }

    template <class U>
      requires std::is_convertible_v<U const*, T const*>
    iterator insert(const_iterator pos, Ptr<U> const& p)
    {
      return fPtrs.insert(pos, Ptr<T>(p));
    }
    template <class InputIt>
    iterator insert(const_iterator pos, InputIt first, InputIt last)
    {
      return fPtrs.insert(pos, first, last);
    }
    iterator erase(const_iterator pos) { return fPtrs.erase(pos); }
    iterator erase(const_iterator first, const_iterator last) { return fPtrs.erase(first, last); }
    void swap(PtrVector& o) noexcept { fPtrs.swap(o.fPtrs); }

    /// Sorts by the pointed-to objects with T::operator<.
    void sort()
    {
      std::sort(fPtrs.begin(), fPtrs.end(), [](Ptr<T> const& a, Ptr<T> const& b) { return *a < *b; });
    }
    /// Sorts by the pointed-to objects with comp(T const&, T const&).
    template <class Comp>
    void sort(Comp comp)
    {
      std::sort(fPtrs.begin(), fPtrs.end(),
                [&comp](Ptr<T> const& a, Ptr<T> const& b) { return comp(*a, *b); });
    }

    bool operator==(PtrVector const& o) const { return fPtrs == o.fPtrs; }

  private:
    data_t fPtrs;
  };

  template <class T>
  void
  swap(PtrVector<T>& a, PtrVector<T>& b) noexcept
  {
    a.swap(b);
  }
} // namespace art
