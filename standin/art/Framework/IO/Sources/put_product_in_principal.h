#pragma once
// art::put_product_in_principal: how a source puts a product it declared with reconstitutes.

#include "art/Framework/Principal/Principal.h"
#include "canvas/Persistency/Common/Wrapper.h"
#include "canvas/Utilities/Exception.h"
#include "canvas/Utilities/TypeID.h"

#include <memory>
#include <string>

namespace art {
  /// Puts `product` under (label, instance) of the current process. Throws
  /// ProductRegistrationFailure when the source did not declare it, NullPointerError for null.
  template <class T>
  void
  put_product_in_principal(std::unique_ptr<T>&& product,
                           Principal& principal,
                           std::string const& moduleLabel,
                           std::string const& instance = {})
  {
    if (!product)
      throw Exception(errors::NullPointerError)
        << "put_product_in_principal: null product for label \"" << moduleLabel << "\"\n";
    ProductRegistry const& reg = principal.registry();
    if (auto const* m = reg.matches(principal.branchType(), friendlyTypeName<T>(), moduleLabel, instance))
      for (BranchDescription const* bd : *m)
        if (bd->processName() == reg.currentProcess()) {
          principal.put(*bd, std::make_unique<Wrapper<T>>(std::move(product)));
          return;
        }
    throw Exception(errors::ProductRegistrationFailure)
      << "put_product_in_principal: the source did not declare reconstitutes<" << classTypeName<T>()
      << ", " << BranchTypeToString(principal.branchType()) << ">(\"" << moduleLabel << "\", \""
      << instance << "\")\n";
  }
} // namespace art
