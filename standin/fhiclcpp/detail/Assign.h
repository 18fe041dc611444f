#ifndef fhiclcpp_detail_Assign_h
#define fhiclcpp_detail_Assign_h
// Internal to the fhiclcpp library: placing a value at a dotted/indexed key inside a table, shared
// by the parser (later definitions win, protections apply) and ParameterSet::put*.

#include "fhiclcpp/ParameterSet.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace fhicl::detail {

/// One step of a key: a member name, or an index into a sequence.
struct KeySegment {
  std::string_view name;  // empty for an index
  std::size_t index{0};
  bool isIndex() const noexcept { return name.empty(); }
};

/// The segments of one key; the first few are kept without heap allocation (this is on the
/// parser's path for every definition).
class KeySegments {
public:
  void clear() noexcept
  {
    fSize = 0;
    fMore.clear();
  }
  void push_back(KeySegment segment)
  {
    if (fSize < kInline) fInline[fSize] = segment;
    else fMore.push_back(segment);
    ++fSize;
  }
  std::size_t size() const noexcept { return fSize; }
  bool empty() const noexcept { return fSize == 0; }
  KeySegment const& operator[](std::size_t i) const { return i < kInline ? fInline[i] : fMore[i - kInline]; }

private:
  static constexpr std::size_t kInline = 6;
  std::array<KeySegment, kInline> fInline{};
  std::vector<KeySegment> fMore;
  std::size_t fSize{0};
};

/// Splits "a.b[2].c" into segments (views into `key`); returns false when the key is malformed
/// (empty, empty name, unclosed or non-numeric index, leading index).
bool splitKey(std::string_view key, KeySegments& segments);

enum class AssignMode {
  kDefine,            ///< FHiCL definition: replaces, honours @protect_ignore / @protect_error
  kErase,             ///< FHiCL @erase: removes the member when present
  kPut,               ///< put(): the key must be absent
  kReplace,           ///< put_or_replace()
  kReplaceCompatible  ///< put_or_replace_compatible()
};

/// Places `value` at `segments` inside `root`, creating missing intermediate tables. `where` is put
/// in front of error messages (for example "job.fcl:3:1: "); `errorCode` is the code of structural
/// errors (a non-table on the way, an index out of range).
void assign(Table& root, KeySegments const& segments, Value value, AssignMode mode,
            std::string_view where, error errorCode);

/// Renders segments back to a key.
std::string joinKey(KeySegments const& segments, std::size_t count);

/// Canonical text of a number literal (decimal, hexadecimal 0x..., exponent, [+-]infinity);
/// returns false when `literal` is not a number.
bool canonicalNumber(std::string_view literal, std::string& out);

/// Appends `text` as a double-quoted FHiCL string.
void appendQuoted(std::string& out, std::string_view text);

} // namespace fhicl::detail

#endif
