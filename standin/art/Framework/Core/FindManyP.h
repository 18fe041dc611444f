#pragma once
// art::FindManyP<B, D>: for each reference of a collection (Handle/ValidHandle of a vector,
// vector<Ptr<A>> or PtrVector<A>), the Ptr<B> partners found in the Assns<A,B,D> (or
// Assns<B,A,D>) under the tag, in pair order. A missing association does not throw: isValid()
// is false and at(i) throws LogicError.

#include "art/Framework/Core/detail/FinderBase.h"

namespace art {
  template <class B, class D = void>
  class FindManyP : public detail::AppendPartners<FindManyP<B, D>, std::vector<Ptr<B>>> {
  public:
    using value_type = std::vector<Ptr<B>>;
    using size_type = std::size_t;

    template <class Refs>
    FindManyP(Refs const& refs, Event const& e, InputTag const& tag) : fTag(tag.encode())
    {
      build<typename RefType<Refs>::type>(detail::refKeys(refs), e, tag);
    }

    size_type size() const { return fPartners.size(); }
    bool isValid() const { return fValid; }
    /// The partners of reference i; throws LogicError when invalid or out of range.
    value_type const& at(size_type i) const
    {
      check(i);
      return fPartners[i];
    }
    /// The data of the pairs of reference i (D not void).
    template <class DD = D>
      requires(!std::is_void_v<DD>)
    std::vector<DD const*> const& data(size_type i) const
    {
      check(i);
      return fData[i];
    }

  private:
    template <class T>
    struct RefType {
      using type = typename T::element_type::value_type; // Handle<vector<A>>
    };
    template <class A>
    struct RefType<std::vector<Ptr<A>>> {
      using type = A;
    };
    template <class A>
    struct RefType<PtrVector<A>> {
      using type = A;
    };

    template <class A>
    void
    build(std::vector<detail::RefKey> const& refs, Event const& e, InputTag const& tag)
    {
      fPartners.resize(refs.size());
      if constexpr (!std::is_void_v<D>)
        fData.resize(refs.size());
      fValid = detail::forEachPartner<A, B, D>(refs, e, tag, [this](std::uint32_t pos, auto const& assns, std::size_t a) {
        fPartners[pos].push_back(assns[a].second);
        if constexpr (!std::is_void_v<D>)
          fData[pos].push_back(&assns.data(a));
      });
    }
    void check(size_type i) const
    {
      if (!fValid)
        detail::throwInvalidFinder("FindManyP", fTag);
      if (i >= fPartners.size())
        detail::throwFinderRange("FindManyP", i, fPartners.size());
    }

    std::string fTag;
    bool fValid = false;
    std::vector<value_type> fPartners;
    std::conditional_t<std::is_void_v<D>, char, std::vector<std::vector<D const*>>> fData{};
  };
} // namespace art
