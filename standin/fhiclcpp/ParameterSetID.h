#ifndef fhiclcpp_ParameterSetID_h
#define fhiclcpp_ParameterSetID_h
// fhicl::ParameterSetID: the SHA-1 digest of a parameter set's canonical form (to_string()), so
// that equal configurations have equal ids in every job.

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

namespace fhicl {

class ParameterSet;

class ParameterSetID {
public:
  /// An invalid id (all zero).
  ParameterSetID() noexcept = default;
  /// The id of `ps`.
  explicit ParameterSetID(ParameterSet const& ps);
  /// The id of a canonical form given as text.
  static ParameterSetID fromCanonicalString(std::string const& canonical);

  bool is_valid() const noexcept { return fValid; }
  /// 40 lower-case hex digits.
  std::string to_string() const;

  friend bool operator==(ParameterSetID const&, ParameterSetID const&) noexcept = default;
  friend auto operator<=>(ParameterSetID const&, ParameterSetID const&) noexcept = default;

  /// A well-mixed hash for unordered containers.
  std::size_t hash() const noexcept;

private:
  std::array<std::uint8_t, 20> fDigest{};
  bool fValid{false};
};

std::ostream& operator<<(std::ostream& os, ParameterSetID const& id);

} // namespace fhicl

template <>
struct std::hash<fhicl::ParameterSetID> {
  std::size_t operator()(fhicl::ParameterSetID const& id) const noexcept { return id.hash(); }
};

#endif
