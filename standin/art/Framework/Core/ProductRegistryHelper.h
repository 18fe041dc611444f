#pragma once
// art::ProductRegistryHelper: lets a source declare the products it will put into principals
// ("reconstitutes"), under an emulated module label.

#include "art/Framework/Principal/ProductDeclarations.h"
#include "art/Framework/Principal/ProductRegistry.h"
#include "canvas/Persistency/Common/ProductTypes.h"
#include "canvas/Utilities/TypeID.h"

#include <string>
#include <utility>
#include <vector>

namespace art {
  class ProductRegistryHelper {
  public:
    template <class P, BranchType B = InEvent>
    void
    reconstitutes(std::string const& moduleLabel, std::string const& instance = {})
    {
      registerProduct<P>();
      fDecls.push_back(Decl{B, &typeid(P), friendlyTypeName<P>(), classTypeName<P>(), moduleLabel, instance});
    }
    /// Framework: registers the declarations as branches of the current process.
    void
    registerProducts(ProductRegistry& reg) const
    {
      for (auto const& d : fDecls)
        reg.addBranch(BranchDescription(d.bt, d.friendly, d.className, d.label, d.instance,
                                        reg.currentProcess(), d.type));
    }

  private:
    struct Decl {
      BranchType bt;
      std::type_info const* type;
      std::string friendly, className, label, instance;
    };
    std::vector<Decl> fDecls;
  };
} // namespace art
