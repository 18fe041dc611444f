#pragma once
// What the four finders share: the association lookup (either direction) and the index from
// (ProductID, key) of each reference to its position, built in O(pairs + references).

#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "canvas/Persistency/Common/Assns.h"
#include "canvas/Persistency/Common/Ptr.h"
#include "canvas/Persistency/Common/PtrVector.h"
#include "canvas/Utilities/Exception.h"
#include "canvas/Utilities/InputTag.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace art::detail {
  struct RefKey {
    ProductID id;
    std::size_t key;
    bool operator==(RefKey const&) const = default;
  };
  struct RefKeyHash {
    std::size_t operator()(RefKey const& k) const noexcept { return (std::size_t(k.id.value()) << 32) ^ k.key; }
  };

  /// The references a finder answers for, as (ProductID, key), from the three accepted forms.
  template <class H>
    requires requires(H const& h) { h.id(); h.product()->size(); }
  std::vector<RefKey>
  refKeys(H const& h)
  {
    std::vector<RefKey> r;
    std::size_t const n = h.product()->size();
    r.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
      r.push_back(RefKey{h.id(), i});
    return r;
  }
  template <class A>
  std::vector<RefKey>
  refKeys(std::vector<Ptr<A>> const& v)
  {
    std::vector<RefKey> r;
    r.reserve(v.size());
    for (auto const& p : v)
      r.push_back(RefKey{p.id(), p.key()});
    return r;
  }
  template <class A>
  std::vector<RefKey>
  refKeys(PtrVector<A> const& v)
  {
    std::vector<RefKey> r;
    r.reserve(v.size());
    for (auto const& p : v)
      r.push_back(RefKey{p.id(), p.key()});
    return r;
  }

  /// Calls f(position, pair index) for every pair whose left side is one of `refs`, in pair
  /// order. Returns false when the association is absent.
  template <class A, class B, class D, class F>
  bool
  forEachPartner(std::vector<RefKey> const& refs, Event const& e, InputTag const& tag, F&& f)
  {
    Handle<Assns<A, B, D>> h;
    if (!e.getByLabel(tag, h))
      return false;
    // Positions of each reference; a reference listed twice gets its partners twice.
    std::unordered_map<RefKey, std::uint32_t, RefKeyHash> first;
    std::vector<std::uint32_t> next(refs.size(), UINT32_MAX);
    first.reserve(refs.size());
    for (std::size_t i = refs.size(); i-- > 0;) {
      auto [it, inserted] = first.try_emplace(refs[i], static_cast<std::uint32_t>(i));
      if (!inserted) {
        next[i] = it->second;
        it->second = static_cast<std::uint32_t>(i);
      }
    }
    Assns<A, B, D> const& assns = *h;
    for (std::size_t a = 0; a < assns.size(); ++a) {
      Ptr<A> const& left = assns[a].first;
      auto const it = first.find(RefKey{left.id(), left.key()});
      if (it == first.end())
        continue;
      for (std::uint32_t pos = it->second; pos != UINT32_MAX; pos = next[pos])
        f(pos, assns, a);
    }
    return true;
  }

  /// The get(i, out) of the many-partner finders, from their at(i).
  template <class Finder, class Value>
  class AppendPartners {
  public:
    /// Appends the partners of reference i to `out`; returns how many. Throws as at(i) does.
    std::size_t
    get(std::size_t i, Value& out) const
    {
      auto const& v = static_cast<Finder const&>(*this).at(i);
      out.insert(out.end(), v.begin(), v.end());
      return v.size();
    }
  };

  [[noreturn]] void throwInvalidFinder(char const* finder, std::string const& tag);
  [[noreturn]] void throwFinderRange(char const* finder, std::size_t i, std::size_t size);
} // namespace art::detail
