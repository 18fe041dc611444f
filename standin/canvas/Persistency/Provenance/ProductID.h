#pragma once
// art::ProductID: identifies one branch (type, label, instance, process). It is a hash of the
// branch name, so the same branch has the same ID in every event, file and job.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string_view>

namespace art {
  class ProductID {
  public:
    using value_type = std::uint32_t;

    ProductID() = default;
    explicit ProductID(value_type v) : fValue(v) {}
    /// The ID of a branch name ("friendlyType_label_instance_process"); never the invalid value 0.
    static ProductID forBranchName(std::string_view branchName);

    bool isValid() const { return fValue != 0; }
    value_type value() const { return fValue; }

    auto operator<=>(ProductID const&) const = default;
    bool operator==(ProductID const&) const = default;

  private:
    value_type fValue = 0;
  };

  std::ostream& operator<<(std::ostream&, ProductID const&);
} // namespace art

template <>
struct std::hash<art::ProductID> {
  std::size_t operator()(art::ProductID const& p) const noexcept { return p.value(); }
};
