#pragma once
// art::FindMany<B, D>: as FindManyP, with the partners as B const* (nullptr for a null partner).

#include "art/Framework/Core/FindManyP.h"

namespace art {
  template <class B, class D = void>
  class FindMany : public detail::AppendPartners<FindMany<B, D>, std::vector<B const*>> {
  public:
    using value_type = std::vector<B const*>;
    using size_type = std::size_t;

    template <class Refs>
    FindMany(Refs const& refs, Event const& e, InputTag const& tag) : fP(refs, e, tag)
    {
      if (!fP.isValid())
        return;
      fPartners.resize(fP.size());
      for (size_type i = 0; i < fP.size(); ++i)
        for (auto const& p : fP.at(i))
          fPartners[i].push_back(p.isNull() ? nullptr : p.get());
    }
    size_type size() const { return fP.size(); }
    bool isValid() const { return fP.isValid(); }
    value_type const& at(size_type i) const
    {
      fP.at(i); // validity and range checks
      return fPartners[i];
    }
    template <class DD = D>
      requires(!std::is_void_v<DD>)
    std::vector<DD const*> const& data(size_type i) const
    {
      return fP.data(i);
    }

  private:
    FindManyP<B, D> fP;
    std::vector<value_type> fPartners;
  };
} // namespace art
