#pragma once
// art::detail::ModuleBase: what every module base class shares — its description, its
// declared products and its random engines. The framework calls the non-virtual entry points of
// the worker, never the user's hooks directly.

#include "art/Framework/Principal/ProductDeclarations.h"
#include "canvas/Persistency/Common/ProductTypes.h"
#include "canvas/Persistency/Provenance/ModuleDescription.h"
#include "canvas/Utilities/TypeID.h"

#include <string>

namespace CLHEP {
  class HepRandomEngine;
}

namespace art::detail {
  class ModuleBase {
  public:
    virtual ~ModuleBase();
    ModuleBase(ModuleBase const&) = delete;
    ModuleBase& operator=(ModuleBase const&) = delete;

    ModuleDescription const& moduleDescription() const { return fDescription; }
    ProductDeclarations const& declaredProducts() const { return fDeclarations; }
    ProductDeclarations& declaredProducts() { return fDeclarations; }
    /// Framework: ends the constructor phase (produces and createEngine are refused after).
    void markConstructed() { fConstructing = false; }

  protected:
    /// Takes the description of the module being constructed from the current-module context.
    ModuleBase();

    template <class T, BranchType B>
    void
    declareProduct(std::string const& instance)
    {
      requireConstructing("produces");
      registerProduct<T>();
      fDeclarations.declare(B, typeid(T), friendlyTypeName<T>(), classTypeName<T>(), instance,
                            fDescription.moduleLabel(), fDescription.processName());
    }
    template <class T, BranchType B>
    ProductID
    declaredProductID(std::string const& instance) const
    {
      if (auto const* d = fDeclarations.find(B, friendlyTypeName<T>(), instance))
        return d->productID;
      throwUndeclared(classTypeName<T>(), instance);
    }

    /// Makes this module's engine `label` through the random-number service (constructor only).
    CLHEP::HepRandomEngine& makeEngine(long seed, std::string const& kind, std::string const& label);

  private:
    void requireConstructing(char const* what) const;
    [[noreturn]] void throwUndeclared(std::string const& className, std::string const& instance) const;

    ModuleDescription fDescription;
    ProductDeclarations fDeclarations;
    bool fConstructing = true;
  };
} // namespace art::detail
