#pragma once
// art::ProductRegistry: the job's table of branches (every product kind of every process seen),
// with the lookups the principals need. Owned by the event processor (or the test harness).

#include "canvas/Persistency/Provenance/BranchDescription.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace art {
  class ProductRegistry {
  public:
    explicit ProductRegistry(std::string currentProcess);
    ProductRegistry(ProductRegistry const&) = delete;
    ProductRegistry& operator=(ProductRegistry const&) = delete;

    std::string const& currentProcess() const { return fHistory.back(); }
    /// Process names, oldest first; the current process is last.
    std::vector<std::string> const& processHistory() const { return fHistory; }
    /// Adds the processes of an input file (oldest first) before the current one, keeping
    /// those already known. Throws Configuration when an input holds the current process name.
    void addInputProcesses(std::vector<std::string> const& inputHistory);

    /// Registers a branch and returns the stored description. Registering the same branch name
    /// again returns the existing one; a different branch with the same ProductID throws
    /// LogicError.
    BranchDescription const& addBranch(BranchDescription bd);

    /// The branch with this ID, or nullptr.
    BranchDescription const* find(ProductID) const;
    /// Branches of (type, label, instance) in any process, or nullptr when there are none.
    std::vector<BranchDescription const*> const* matches(BranchType,
                                                         std::string_view friendlyType,
                                                         std::string_view label,
                                                         std::string_view instance) const;
    /// Branches of a type, whatever their label, instance or process, in registration order.
    std::vector<BranchDescription const*> const* ofType(BranchType, std::string_view friendlyType) const;

    std::size_t size() const { return fBranches.size(); }
    BranchDescription const& operator[](std::size_t i) const { return *fBranches[i]; }

  private:
    struct Key {
      int branchType;
      std::string type, label, instance;
    };
    struct KeyView {
      int branchType;
      std::string_view type, label, instance;
    };
    struct KeyHash {
      using is_transparent = void;
      std::size_t operator()(KeyView const& k) const noexcept;
      std::size_t operator()(Key const& k) const noexcept { return (*this)(view(k)); }
    };
    struct KeyEq {
      using is_transparent = void;
      bool operator()(KeyView const& a, KeyView const& b) const noexcept
      {
        return a.branchType == b.branchType && a.type == b.type && a.label == b.label &&
               a.instance == b.instance;
      }
      bool operator()(Key const& a, KeyView const& b) const noexcept { return (*this)(view(a), b); }
      bool operator()(KeyView const& a, Key const& b) const noexcept { return (*this)(a, view(b)); }
      bool operator()(Key const& a, Key const& b) const noexcept { return (*this)(view(a), view(b)); }
    };
    static KeyView view(Key const& k) { return {k.branchType, k.type, k.label, k.instance}; }
    void renumberProcesses();

    std::vector<std::string> fHistory;
    std::vector<std::unique_ptr<BranchDescription>> fBranches;
    std::unordered_map<ProductID, BranchDescription*> fByID;
    std::unordered_map<std::string, BranchDescription*> fByName;
    std::unordered_map<Key, std::vector<BranchDescription const*>, KeyHash, KeyEq> fByLabel;
    std::unordered_map<Key, std::vector<BranchDescription const*>, KeyHash, KeyEq> fByType;
  };
} // namespace art
