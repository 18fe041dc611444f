#pragma once
// The products a module (or source) declares with produces<T>() / reconstitutes<T>(): the list
// that Event/Run/SubRun::put checks against.

#include "canvas/Persistency/Provenance/BranchDescription.h"
#include "canvas/Utilities/TypeID.h"

#include <string>
#include <typeinfo>
#include <vector>

namespace art {
  class ProductRegistry;

  struct ProductDeclaration {
    BranchType branchType;
    std::type_info const* type;
    std::string friendlyClassName;
    std::string className;
    std::string instance;
    ProductID productID;                         // the ID the product will have
    BranchDescription const* branch = nullptr; // set once registered
  };

  class ProductDeclarations {
  public:
    /// Records a declaration; a second identical one is ignored.
    void declare(BranchType bt,
                 std::type_info const& type,
                 std::string const& friendly,
                 std::string const& className,
                 std::string const& instance,
                 std::string const& moduleLabel,
                 std::string const& processName);
    /// The declaration of (branch type, friendly type, instance), or nullptr.
    ProductDeclaration const* find(BranchType, std::string const& friendly, std::string const& instance) const;
    /// Registers every declaration as a branch of `label` in `process`.
    void registerAll(ProductRegistry&, std::string const& label, std::string const& process);
    std::vector<ProductDeclaration> const& all() const { return fList; }

  private:
    std::vector<ProductDeclaration> fList;
  };
} // namespace art
