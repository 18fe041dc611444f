#pragma once
// art::FindOne<B, D>: for each reference, its single partner as cet::maybe_ref<B const>
// (empty when it has none or the partner is null).

#include "art/Framework/Core/FindOneP.h"
#include "cetlib/maybe_ref.h"

namespace art {
  template <class B, class D = void>
  class FindOne {
  public:
    using value_type = cet::maybe_ref<B const>;
    using size_type = std::size_t;

    template <class Refs>
    FindOne(Refs const& refs, Event const& e, InputTag const& tag) : fP(refs, e, tag)
    {
      if (!fP.isValid())
        return;
      fPartners.resize(fP.size());
      for (size_type i = 0; i < fP.size(); ++i)
        if (auto const& p = fP.at(i); p.isNonnull())
          fPartners[i].reseat(*p);
    }
    size_type size() const { return fP.size(); }
    bool isValid() const { return fP.isValid(); }
    value_type const& at(size_type i) const
    {
      fP.at(i);
      return fPartners[i];
    }
    template <class DD = D>
      requires(!std::is_void_v<DD>)
    cet::maybe_ref<DD const> data(size_type i) const
    {
      DD const* d = fP.data(i);
      return d ? cet::maybe_ref<DD const>(*d) : cet::maybe_ref<DD const>();
    }

  private:
    FindOneP<B, D> fP;
    std::vector<value_type> fPartners;
  };
} // namespace art
