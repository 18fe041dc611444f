#include "art/Framework/Principal/ProductDeclarations.h"

#include "art/Framework/Principal/ProductRegistry.h"

namespace art {
  void
  ProductDeclarations::declare(BranchType bt,
                               std::type_info const& type,
                               std::string const& friendly,
                               std::string const& className,
                               std::string const& instance,
                               std::string const& moduleLabel,
                               std::string const& processName)
  {
    if (find(bt, friendly, instance))
      return;
    fList.push_back(ProductDeclaration{
      bt, &type, friendly, className, instance,
      productIDOf(bt, branchNameOf(friendly, moduleLabel, instance, processName)), nullptr});
  }

  ProductDeclaration const*
  ProductDeclarations::find(BranchType bt, std::string const& friendly, std::string const& instance) const
  {
    for (auto const& d : fList)
      if (d.branchType == bt && d.instance == instance && d.friendlyClassName == friendly)
        return &d;
    return nullptr;
  }

  void
  ProductDeclarations::registerAll(ProductRegistry& reg, std::string const& label, std::string const& process)
  {
    for (auto& d : fList)
      d.branch = &reg.addBranch(
        BranchDescription(d.branchType, d.friendlyClassName, d.className, label, d.instance, process, d.type));
  }
} // namespace art
