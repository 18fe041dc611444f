#pragma once
// art::Provenance: where a product came from (module label, instance, process, type).

#include "canvas/Persistency/Provenance/BranchDescription.h"

namespace art {
  class Provenance {
  public:
    Provenance() = default;
    explicit Provenance(BranchDescription const* bd) : fBranch(bd) {}
    bool isValid() const { return fBranch != nullptr; }
    std::string const& moduleLabel() const { return fBranch->moduleLabel(); }
    std::string const& productInstanceName() const { return fBranch->productInstanceName(); }
    std::string const& processName() const { return fBranch->processName(); }
    std::string const& friendlyClassName() const { return fBranch->friendlyClassName(); }
    std::string const& branchName() const { return fBranch->branchName(); }
    ProductID productID() const { return fBranch ? fBranch->productID() : ProductID(); }
    BranchDescription const& productDescription() const { return *fBranch; }

  private:
    BranchDescription const* fBranch = nullptr;
  };
} // namespace art
