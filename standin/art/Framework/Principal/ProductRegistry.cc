#include "art/Framework/Principal/ProductRegistry.h"

#include "canvas/Utilities/Exception.h"

#include <algorithm>
#include <functional>

namespace art {
  ProductRegistry::ProductRegistry(std::string currentProcess) : fHistory{std::move(currentProcess)} {}

  std::size_t
  ProductRegistry::KeyHash::operator()(KeyView const& k) const noexcept
  {
    std::hash<std::string_view> h;
    std::size_t r = h(k.type);
    r = r * 1000003u ^ h(k.label);
    r = r * 1000003u ^ h(k.instance);
    return r * 31u + static_cast<std::size_t>(k.branchType);
  }

  void
  ProductRegistry::addInputProcesses(std::vector<std::string> const& input)
  {
    std::string const current = fHistory.back();
    fHistory.pop_back();
    for (auto const& p : input) {
      if (p == current)
        throw Exception(errors::Configuration)
          << "The process name \"" << current
          << "\" is already in the input's process history; choose another (--process-name).\n";
      if (std::find(fHistory.begin(), fHistory.end(), p) == fHistory.end())
        fHistory.push_back(p);
    }
    fHistory.push_back(current);
    renumberProcesses();
  }

  void
  ProductRegistry::renumberProcesses()
  {
    for (auto& b : fBranches) {
      auto const it = std::find(fHistory.begin(), fHistory.end(), b->processName());
      if (it == fHistory.end()) {
        fHistory.insert(fHistory.end() - 1, b->processName());
        renumberProcesses();
        return;
      }
      b->setProcessIndex(static_cast<std::size_t>(it - fHistory.begin()));
    }
  }

  BranchDescription const&
  ProductRegistry::addBranch(BranchDescription bd)
  {
    std::string const key = BranchTypeToString(bd.branchType()) + ':' + bd.branchName();
    if (auto it = fByName.find(key); it != fByName.end())
      return *it->second;
    if (auto it = fByID.find(bd.productID()); it != fByID.end())
      throw Exception(errors::LogicError)
        << "ProductID " << bd.productID() << " of branch \"" << bd.branchName()
        << "\" collides with branch \"" << it->second->branchName()
        << "\"; rename the module label or instance.\n";
    auto owned = std::make_unique<BranchDescription>(std::move(bd));
    BranchDescription* b = owned.get();
    b->setIndex(fBranches.size());
    fBranches.push_back(std::move(owned));
    fByID.emplace(b->productID(), b);
    fByName.emplace(key, b);
    fByLabel[Key{b->branchType(), b->friendlyClassName(), b->moduleLabel(), b->productInstanceName()}]
      .push_back(b);
    fByType[Key{b->branchType(), b->friendlyClassName(), {}, {}}].push_back(b);
    renumberProcesses();
    return *b;
  }

  BranchDescription const*
  ProductRegistry::find(ProductID id) const
  {
    auto const it = fByID.find(id);
    return it == fByID.end() ? nullptr : it->second;
  }

  std::vector<BranchDescription const*> const*
  ProductRegistry::matches(BranchType bt,
                           std::string_view type,
                           std::string_view label,
                           std::string_view instance) const
  {
    auto const it = fByLabel.find(KeyView{bt, type, label, instance});
    return it == fByLabel.end() ? nullptr : &it->second;
  }

  std::vector<BranchDescription const*> const*
  ProductRegistry::ofType(BranchType bt, std::string_view type) const
  {
    auto const it = fByType.find(KeyView{bt, type, {}, {}});
    return it == fByType.end() ? nullptr : &it->second;
  }
} // namespace art
