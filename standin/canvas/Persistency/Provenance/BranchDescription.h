#pragma once
// art::BranchDescription: everything the framework knows about one branch (one product kind
// from one module in one process).

#include "canvas/Persistency/Provenance/BranchType.h"
#include "canvas/Persistency/Provenance/ProductID.h"

#include <string>
#include <typeinfo>

namespace art {
  class BranchDescription {
  public:
    BranchDescription(BranchType bt,
                      std::string friendlyClassName,
                      std::string className,
                      std::string moduleLabel,
                      std::string instanceName,
                      std::string processName,
                      std::type_info const* type);

    BranchType branchType() const { return fBranchType; }
    std::string const& friendlyClassName() const { return fFriendlyClassName; }
    std::string const& producedClassName() const { return fClassName; }
    std::string const& moduleLabel() const { return fModuleLabel; }
    std::string const& productInstanceName() const { return fInstanceName; }
    std::string const& processName() const { return fProcessName; }
    /// "friendlyType_label_instance_process"
    std::string const& branchName() const { return fBranchName; }
    ProductID productID() const { return fProductID; }
    /// The C++ type when it is known in this program (always for produced branches; for input
    /// branches when a codec for the type is linked in), else nullptr.
    std::type_info const* type() const { return fType; }
    void setType(std::type_info const* t) { fType = t; }

    /// Dense index of the branch in its registry (the slot of its product in a principal).
    std::size_t index() const { return fIndex; }
    void setIndex(std::size_t i) { fIndex = i; }
    /// Index of its process in the process history (0 = oldest).
    std::size_t processIndex() const { return fProcessIndex; }
    void setProcessIndex(std::size_t i) { fProcessIndex = i; }

  private:
    BranchType fBranchType;
    std::string fFriendlyClassName;
    std::string fClassName;
    std::string fModuleLabel;
    std::string fInstanceName;
    std::string fProcessName;
    std::string fBranchName;
    ProductID fProductID;
    std::type_info const* fType;
    std::size_t fIndex = 0;
    std::size_t fProcessIndex = 0;
  };

  /// The ID of a branch: the hash of its name (event branches) or of "Run:"/"SubRun:" + name.
  ProductID productIDOf(BranchType, std::string const& branchName);

  /// "friendlyType_label_instance_process"
  std::string branchNameOf(std::string const& friendlyClassName,
                           std::string const& label,
                           std::string const& instance,
                           std::string const& process);
} // namespace art
