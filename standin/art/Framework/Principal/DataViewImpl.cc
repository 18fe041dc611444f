#include "art/Framework/Principal/DataViewImpl.h"

namespace art {
  std::shared_ptr<art::Exception const>
  DataViewImpl::notFound(std::string const& className, InputTag const& tag) const
  {
    auto e = std::make_shared<art::Exception>(errors::ProductNotFound);
    *e << "getByLabel: Found zero products matching all criteria\n"
       << "Looking for type: " << className << '\n'
       << "Looking for module label: " << tag.label() << '\n'
       << "Looking for productInstanceName: " << tag.instance() << '\n';
    if (!tag.process().empty())
      *e << "Looking for process: " << tag.process() << '\n';
    return e;
  }

  BranchDescription const&
  DataViewImpl::declaredBranch(std::type_info const&, std::string const& friendly,
                               std::string const& instance) const
  {
    ProductDeclaration const* d = fDeclared ? fDeclared->find(fPrincipal->branchType(), friendly, instance) : nullptr;
    if (!d || !d->branch)
      throw Exception(errors::ProductPutFailure)
        << "put: module " << (fModule ? fModule->moduleLabel() : std::string("(none)"))
        << " did not declare produces<" << friendly << ", " << BranchTypeToString(fPrincipal->branchType())
        << ">(\"" << instance << "\") in its constructor\n";
    return *d->branch;
  }

  void
  DataViewImpl::checkPut(BranchDescription const& bd) const
  {
    bool dup = fPrincipal->has(bd);
    for (auto const& p : fPending)
      dup = dup || p.branch == &bd;
    if (dup)
      throw Exception(errors::ProductPutFailure)
        << "put: a product with branch name \"" << bd.branchName()
        << "\" has already been put by module \"" << bd.moduleLabel() << "\" (instance \""
        << bd.productInstanceName() << "\")\n";
  }

  std::size_t
  DataViewImpl::commit()
  {
    std::size_t const n = fPending.size();
    for (auto& p : fPending)
      fPrincipal->put(*p.branch, std::move(p.product));
    fPending.clear();
    return n;
  }
} // namespace art
