#ifndef fhiclcpp_ParameterSet_h
#define fhiclcpp_ParameterSet_h
// fhicl::ParameterSet: a resolved FHiCL table. Copies share one immutable storage (copy-on-write
// on put), so passing parameter sets around by value is cheap.
//
// Keys: "name", dotted "a.b.c" into nested tables, "[i]" into sequences ("a.b[2].c").
// Reading is strict: get<int> of 2.5 or "abc" is a type mismatch, get<unsigned> of -1 too, values
// out of range are number_is_too_large; bool accepts only true/false; any number reads as a
// float or double; a std::string reads any atom (numbers in their canonical text).
// Errors are fhicl::exception naming the full key (including the key of this set inside the
// configuration it came from) and the file:line:column of the definition.

#include "fhiclcpp/ParameterSetID.h"
#include "fhiclcpp/exception.h"

#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace cet {
class filepath_maker;
}

namespace fhicl {

namespace detail {
struct Table;
class Value;
struct KeyPath;
struct Access;
template <class T>
struct Codec;
} // namespace detail

class ParameterSet {
public:
  /// An empty parameter set.
  ParameterSet() noexcept = default;

  /// Parses FHiCL text (includes are looked up on FHICL_FILE_PATH). Throws fhicl::exception.
  static ParameterSet make(std::string const& config_string);
  /// Parses the file `filename` as found by `maker` (which also resolves includes).
  static ParameterSet make(std::string const& filename, cet::filepath_maker& maker);

  // ---- queries
  /// True when the set has no members.
  bool is_empty() const noexcept;
  /// The SHA-1 of to_string(); computed once per storage.
  ParameterSetID id() const;
  /// The canonical one-line form: members sorted by name, `name:value` separated by spaces.
  std::string to_string() const;
  /// Same as to_string().
  std::string to_compact_string() const { return to_string(); }
  /// FHiCL text, one `key: value` per line, nested tables and sequences indented by 3 spaces.
  std::string to_indented_string(unsigned initial_indent_level = 0) const;

  /// Names of the members of this table (sorted).
  std::vector<std::string> get_names() const;
  /// Names of the members that are tables (sorted).
  std::vector<std::string> get_pset_names() const;
  /// Every key reachable from here, fully qualified ("a", "a.b", "a.b[0]", ...).
  std::vector<std::string> get_all_keys() const;

  bool has_key(std::string const& key) const;
  bool is_key_to_table(std::string const& key) const;
  bool is_key_to_sequence(std::string const& key) const;
  bool is_key_to_atom(std::string const& key) const;
  /// The "file:line:column" where `key` was defined, or "" when unknown or absent.
  std::string get_src_info(std::string const& key) const;

  /// The value of `key`; throws fhicl::exception (cant_find, type_mismatch, number_is_too_large).
  template <class T>
  T get(std::string const& key) const;
  /// The value of `key`, or `default_value` when the key is absent. A present value that does not
  /// convert still throws.
  template <class T>
  T get(std::string const& key, T const& default_value) const;
  /// Sets `value` and returns true when `key` is present; leaves it unchanged otherwise.
  template <class T>
  bool get_if_present(std::string const& key, T& value) const;
  /// The value of `key` when present.
  template <class T>
  std::optional<T> get_if_present(std::string const& key) const;

  // ---- modifiers (copy-on-write: other copies are not affected)
  /// Adds `key` with the value @nil; throws cant_insert when present.
  void put(std::string const& key);
  /// Adds `key`; throws cant_insert when present.
  template <class T>
  void put(std::string const& key, T const& value);
  /// Adds or replaces `key`.
  template <class T>
  void put_or_replace(std::string const& key, T const& value);
  /// Replaces `key` by a value of the same kind (atom, sequence, table), or adds it when absent;
  /// throws type_mismatch when the kinds differ.
  template <class T>
  void put_or_replace_compatible(std::string const& key, T const& value);
  /// Removes `key`; returns whether it was present.
  bool erase(std::string const& key);

  /// Equal when the canonical forms are equal.
  bool operator==(ParameterSet const& other) const;
  bool operator!=(ParameterSet const& other) const { return !(*this == other); }

private:
  friend struct detail::Access;
  template <class T>
  friend struct detail::Codec;

  detail::Value const* find(std::string_view key) const;
  [[noreturn]] void throwCantFind(std::string const& key) const;
  void insert(std::string const& key, detail::Value value, bool replace, bool compatible);

  std::shared_ptr<detail::Table> fTable;        // null when empty; shared, never changed in place
  std::shared_ptr<std::string const> fPrefix;   // full key of this set where it was read from
};

} // namespace fhicl

#include "fhiclcpp/detail/Value.h"

namespace fhicl {

template <class T>
T ParameterSet::get(std::string const& key) const
{
  detail::Value const* v = find(key);
  if (!v) throwCantFind(key);
  T result{};
  detail::KeyPath const path{this, key, nullptr, 0};
  detail::Codec<T>::decode(*v, result, path);
  return result;
}

template <class T>
T ParameterSet::get(std::string const& key, T const& default_value) const
{
  detail::Value const* v = find(key);
  if (!v) return default_value;
  T result{};
  detail::KeyPath const path{this, key, nullptr, 0};
  detail::Codec<T>::decode(*v, result, path);
  return result;
}

template <class T>
bool ParameterSet::get_if_present(std::string const& key, T& value) const
{
  detail::Value const* v = find(key);
  if (!v) return false;
  T result{};
  detail::KeyPath const path{this, key, nullptr, 0};
  detail::Codec<T>::decode(*v, result, path);
  value = std::move(result);
  return true;
}

template <class T>
std::optional<T> ParameterSet::get_if_present(std::string const& key) const
{
  T value{};
  if (!get_if_present(key, value)) return std::nullopt;
  return value;
}

template <class T>
void ParameterSet::put(std::string const& key, T const& value)
{
  insert(key, detail::Codec<std::decay_t<T>>::encode(value), false, false);
}

template <class T>
void ParameterSet::put_or_replace(std::string const& key, T const& value)
{
  insert(key, detail::Codec<std::decay_t<T>>::encode(value), true, false);
}

template <class T>
void ParameterSet::put_or_replace_compatible(std::string const& key, T const& value)
{
  insert(key, detail::Codec<std::decay_t<T>>::encode(value), true, true);
}

} // namespace fhicl

#endif
