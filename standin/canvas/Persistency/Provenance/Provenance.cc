#include "canvas/Persistency/Provenance/BranchDescription.h"
#include "canvas/Persistency/Provenance/BranchType.h"
#include "canvas/Persistency/Provenance/IDs.h"
#include "canvas/Persistency/Provenance/ProductID.h"

#include <ostream>

namespace art {
  ProductID
  ProductID::forBranchName(std::string_view name)
  {
    // 32-bit FNV-1a: cheap, stable across platforms and jobs.
    std::uint32_t h = 2166136261u;
    for (unsigned char c : name) {
      h ^= c;
      h *= 16777619u;
    }
    return ProductID(h == 0 ? 1 : h);
  }

  std::ostream&
  operator<<(std::ostream& os, ProductID const& id)
  {
    return os << id.value();
  }

  std::ostream&
  operator<<(std::ostream& os, RunID const& id)
  {
    return os << "run: " << id.run();
  }

  std::ostream&
  operator<<(std::ostream& os, SubRunID const& id)
  {
    return os << "run: " << id.run() << " subRun: " << id.subRun();
  }

  std::ostream&
  operator<<(std::ostream& os, EventID const& id)
  {
    return os << "run: " << id.run() << " subRun: " << id.subRun() << " event: " << id.event();
  }

  std::string const&
  BranchTypeToString(BranchType bt)
  {
    static std::string const names[] = {"Event", "SubRun", "Run", "Results", "Unknown"};
    return names[bt < NumBranchTypes ? bt : NumBranchTypes];
  }

  std::string
  branchNameOf(std::string const& friendlyClassName,
               std::string const& label,
               std::string const& instance,
               std::string const& process)
  {
    return friendlyClassName + '_' + label + '_' + instance + '_' + process;
  }

  ProductID
  productIDOf(BranchType bt, std::string const& branchName)
  {
    if (bt == InEvent)
      return ProductID::forBranchName(branchName);
    return ProductID::forBranchName(BranchTypeToString(bt) + ':' + branchName);
  }

  BranchDescription::BranchDescription(BranchType bt,
                                       std::string friendlyClassName,
                                       std::string className,
                                       std::string moduleLabel,
                                       std::string instanceName,
                                       std::string processName,
                                       std::type_info const* type)
    : fBranchType(bt)
    , fFriendlyClassName(std::move(friendlyClassName))
    , fClassName(std::move(className))
    , fModuleLabel(std::move(moduleLabel))
    , fInstanceName(std::move(instanceName))
    , fProcessName(std::move(processName))
    , fBranchName(branchNameOf(fFriendlyClassName, fModuleLabel, fInstanceName, fProcessName))
    , fProductID(productIDOf(bt, fBranchName))
    , fType(type)
  {}
} // namespace art
