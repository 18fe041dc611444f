#pragma once
// art::FindOneP<B, D>: for each reference, its single Ptr<B> partner (a null Ptr when it has
// none). More than one partner throws LogicError at construction.

#include "art/Framework/Core/FindManyP.h"

namespace art {
  namespace detail {
    [[noreturn]] void throwManyPartners(char const* finder, std::size_t i, std::size_t n);
  }

  template <class B, class D = void>
  class FindOneP {
  public:
    using value_type = Ptr<B>;
    using size_type = std::size_t;

    template <class Refs>
    FindOneP(Refs const& refs, Event const& e, InputTag const& tag)
    {
      FindManyP<B, D> many(refs, e, tag);
      fValid = many.isValid();
      fTag = tag.encode();
      if (!fValid)
        return;
      fPartners.resize(many.size());
      if constexpr (!std::is_void_v<D>)
        fData.resize(many.size(), nullptr);
      for (size_type i = 0; i < many.size(); ++i) {
        auto const& v = many.at(i);
        if (v.size() > 1)
          detail::throwManyPartners("FindOneP", i, v.size());
        if (!v.empty()) {
          fPartners[i] = v.front();
          if constexpr (!std::is_void_v<D>)
            fData[i] = many.data(i).front();
        }
      }
    }
    size_type size() const { return fPartners.size(); }
    bool isValid() const { return fValid; }
    /// The partner of reference i (null when none); throws LogicError when invalid or out of range.
    value_type const& at(size_type i) const
    {
      if (!fValid)
        detail::throwInvalidFinder("FindOneP", fTag);
      if (i >= fPartners.size())
        detail::throwFinderRange("FindOneP", i, fPartners.size());
      return fPartners[i];
    }
    template <class DD = D>
      requires(!std::is_void_v<DD>)
    DD const* data(size_type i) const
    {
      at(i);
      return fData[i];
    }

  private:
    std::string fTag;
    bool fValid = false;
    std::vector<value_type> fPartners;
    std::conditional_t<std::is_void_v<D>, char, std::vector<D const*>> fData{};
  };
} // namespace art
