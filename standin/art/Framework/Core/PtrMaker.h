#pragma once
// art::PtrMaker<T>: makes Ptrs to the elements of a vector<T> product that a module is about to
// put, from the ID the product will have.

#include "art/Framework/Principal/Event.h"
#include "canvas/Persistency/Common/Ptr.h"

#include <string>
#include <vector>

namespace art {
  template <class T>
  class PtrMaker {
  public:
    /// `module` is the producer or filter that declared produces<std::vector<T>>(instance).
    template <class Module>
    PtrMaker(Event const& e, Module const& module, std::string const& instance = {})
      : fID(module.template getProductID<std::vector<T>>(e, instance)), fGetter(e.productGetter(fID))
    {}
    Ptr<T> operator()(std::size_t key) const { return Ptr<T>(fID, key, fGetter); }

  private:
    ProductID fID;
    EDProductGetter const* fGetter;
  };
} // namespace art
