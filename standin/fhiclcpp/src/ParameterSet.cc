// fhicl::ParameterSet: lookup, conversions, canonical forms and copy-on-write modification.
#include "fhiclcpp/ParameterSet.h"
#include "fhiclcpp/detail/Assign.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <ostream>
#include <unordered_map>

namespace fhicl {

namespace detail {

// ---------------------------------------------------------------- source names

namespace {
struct SourceRegistry {
  std::mutex mutex;
  std::deque<std::string> names{std::string()};
  std::unordered_map<std::string, std::uint32_t> index;
};
SourceRegistry& sources()
{
  static auto* registry = new SourceRegistry;  // never destroyed: error messages may come late
  return *registry;
}
} // namespace

std::uint32_t registerSource(std::string const& name)
{
  auto& reg = sources();
  std::lock_guard lock(reg.mutex);
  auto [it, added] = reg.index.emplace(name, static_cast<std::uint32_t>(reg.names.size()));
  if (added) reg.names.push_back(name);
  return it->second;
}

std::string const& sourceName(std::uint32_t index)
{
  auto& reg = sources();
  std::lock_guard lock(reg.mutex);
  return index < reg.names.size() ? reg.names[index] : reg.names[0];
}

std::string describe(SourcePos const& pos)
{
  if (pos.file == 0) return {};
  return sourceName(pos.file) + ":" + std::to_string(pos.line) + ":" + std::to_string(pos.column);
}

// ---------------------------------------------------------------- keys

bool splitKey(std::string_view key, KeySegments& segments)
{
  segments.clear();
  std::size_t i = 0;
  while (i < key.size()) {
    if (key[i] == '[') {
      if (segments.empty()) return false;
      std::size_t const close = key.find(']', i);
      if (close == std::string_view::npos || close == i + 1) return false;
      std::size_t index = 0;
      auto [ptr, ec] = std::from_chars(key.data() + i + 1, key.data() + close, index);
      if (ec != std::errc() || ptr != key.data() + close) return false;
      segments.push_back({{}, index});
      i = close + 1;
      if (i < key.size() && key[i] != '.' && key[i] != '[') return false;
    }
    else {
      if (key[i] == '.') {
        if (segments.empty()) return false;
        ++i;
      }
      std::size_t const end = key.find_first_of(".[", i);
      std::size_t const stop = end == std::string_view::npos ? key.size() : end;
      if (stop == i) return false;
      segments.push_back({key.substr(i, stop - i), 0});
      i = stop;
    }
  }
  return !segments.empty();
}

std::string joinKey(KeySegments const& segments, std::size_t count)
{
  std::string out;
  for (std::size_t i = 0; i < count && i < segments.size(); ++i) {
    if (segments[i].isIndex()) {
      out += '[';
      out += std::to_string(segments[i].index);
      out += ']';
    }
    else {
      if (i) out += '.';
      out += segments[i].name;
    }
  }
  return out;
}

std::string render(KeyPath const& path)
{
  if (path.parent) return render(*path.parent) + "[" + std::to_string(path.index) + "]";
  std::string out;
  if (path.owner) {
    auto const& prefix = Access::prefix(*path.owner);
    if (prefix && !prefix->empty()) {
      out = *prefix;
      if (!path.name.empty() && path.name.front() != '[') out += '.';
    }
  }
  out += path.name;
  return out;
}

// ---------------------------------------------------------------- storage access

Table& Access::mutableTable(ParameterSet& ps)
{
  if (!ps.fTable) ps.fTable = std::make_shared<Table>();
  else if (ps.fTable.use_count() > 1) ps.fTable = std::make_shared<Table>(*ps.fTable);
  ps.fTable->id.reset();
  ps.fTable->expandedSize = 0;
  return *ps.fTable;
}

void Access::setPrefix(ParameterSet& ps, std::string prefix)
{
  ps.fPrefix = prefix.empty() ? nullptr : std::make_shared<std::string const>(std::move(prefix));
}

// ---------------------------------------------------------------- numbers and strings

namespace {

bool isDigits(std::string_view s)
{
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

std::string formatDouble(double x)
{
  if (std::isinf(x)) return x > 0 ? "infinity" : "-infinity";
  if (std::isnan(x)) return "nan";
  if (x == 0) return "0";
  char buf[64];
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, x);
  return std::string(buf, ptr);
}

} // namespace

bool canonicalNumber(std::string_view lit, std::string& out)
{
  std::string_view body = lit;
  bool negative = false;
  if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  if (body == "infinity") {
    out = negative ? "-infinity" : "infinity";
    return true;
  }
  if (body.size() > 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X')) {
    unsigned long long value = 0;
    auto [ptr, ec] = std::from_chars(body.data() + 2, body.data() + body.size(), value, 16);
    if (ptr != body.data() + body.size()) return false;
    if (ec != std::errc()) {
      // Too long for 64 bits: still a number, kept as a (rounded) decimal.
      double d = 0;
      for (char c : body.substr(2)) d = d * 16 + (c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
      out = formatDouble(negative ? -d : d);
      return true;
    }
    out = (negative && value != 0 ? "-" : "") + std::to_string(value);
    return true;
  }
  if (isDigits(body)) {
    std::size_t first = body.find_first_not_of('0');
    if (first == std::string_view::npos) {
      out = "0";
      return true;
    }
    out.clear();
    if (negative) out += '-';
    out.append(body.substr(first));
    return true;
  }
  // A decimal with a fraction and/or an exponent: digits [. digits] [e [+-] digits], or . digits.
  std::size_t i = 0;
  std::size_t intDigits = 0, fracDigits = 0;
  while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++intDigits;
  if (i < body.size() && body[i] == '.') {
    ++i;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++fracDigits;
  }
  if (intDigits + fracDigits == 0) return false;
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  if (i != body.size()) return false;
  double value = 0;
  auto const [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
  if (ptr != body.data() + body.size()) return false;
  if (ec == std::errc::result_out_of_range) value = std::strtod(std::string(body).c_str(), nullptr);
  if (negative) value = -value;
  if (std::isinf(value)) {
    // Beyond double range: keep the literal, so that reading it reports the excess.
    out.assign(negative ? "-" : "");
    out.append(body);
  }
  else {
    out = formatDouble(value);
  }
  return true;
}

void appendQuoted(std::string& out, std::string_view text)
{
  out += '"';
  for (char c : text) {
    switch (c) {
    case '"': out += "\\\""; break;
    case '\\': out += "\\\\"; break;
    case '\n': out += "\\n"; break;
    case '\t': out += "\\t"; break;
    case '\r': out += "\\r"; break;
    default: out += c;
    }
  }
  out += '"';
}

// ---------------------------------------------------------------- decoding

namespace {

std::string describeValue(Value const& v)
{
  switch (v.kind) {
  case Kind::kNil: return "@nil";
  case Kind::kSequence: return "a sequence";
  case Kind::kTable: return "a table";
  case Kind::kString: {
    std::string out;
    appendQuoted(out, v.text);
    return out;
  }
  default: return v.text;
  }
}

[[noreturn]] void fail(Value const& v, KeyPath const& path, char const* typeName, error code = type_mismatch)
{
  fhicl::exception e(code);
  e << "key \"" << render(path) << "\"";
  std::string const where = describe(v.pos);
  if (!where.empty()) e << " (defined at " << where << ")";
  if (code == number_is_too_large)
    e << ": " << describeValue(v) << " is out of the range of " << typeName << "\n";
  else
    e << ": " << describeValue(v) << " is not a valid " << typeName << "\n";
  throw e;
}

std::string_view numberText(Value const& v, KeyPath const& path, char const* typeName)
{
  if (v.kind != Kind::kNumber && v.kind != Kind::kString) fail(v, path, typeName);
  std::string_view t = v.text;
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  return t;
}

// A value written with a fraction or exponent that is nevertheless a whole number ("1e3").
bool wholeDouble(std::string_view t, double& d)
{
  auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), d);
  return ec == std::errc() && ptr == t.data() + t.size() && std::isfinite(d) && std::trunc(d) == d;
}

} // namespace

long long decodeSigned(Value const& v, KeyPath const& path, long long lo, long long hi, char const* typeName)
{
  std::string_view const t = numberText(v, path, typeName);
  long long x = 0;
  auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), x);
  if (ptr == t.data() + t.size() && !t.empty()) {
    if (ec == std::errc::result_out_of_range) fail(v, path, typeName, number_is_too_large);
    if (ec == std::errc()) {
      if (x < lo || x > hi) fail(v, path, typeName, number_is_too_large);
      return x;
    }
  }
  double d = 0;
  if (!wholeDouble(t, d)) fail(v, path, typeName);
  if (!(d >= -0x1p63 && d < 0x1p63)) fail(v, path, typeName, number_is_too_large);
  x = static_cast<long long>(d);
  if (x < lo || x > hi) fail(v, path, typeName, number_is_too_large);
  return x;
}

unsigned long long decodeUnsigned(Value const& v, KeyPath const& path, unsigned long long hi, char const* typeName)
{
  std::string_view const t = numberText(v, path, typeName);
  if (!t.empty() && t.front() == '-') {
    double d = 0;
    if (wholeDouble(t, d) && d == 0) return 0;
    fail(v, path, typeName);  // negative (or not a number at all)
  }
  unsigned long long x = 0;
  auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), x);
  if (ptr == t.data() + t.size() && !t.empty()) {
    if (ec == std::errc::result_out_of_range) fail(v, path, typeName, number_is_too_large);
    if (ec == std::errc()) {
      if (x > hi) fail(v, path, typeName, number_is_too_large);
      return x;
    }
  }
  double d = 0;
  if (!wholeDouble(t, d)) fail(v, path, typeName);
  if (!(d < 0x1p64)) fail(v, path, typeName, number_is_too_large);
  x = static_cast<unsigned long long>(d);
  if (x > hi) fail(v, path, typeName, number_is_too_large);
  return x;
}

double decodeDouble(Value const& v, KeyPath const& path, bool asFloat)
{
  char const* const typeName = asFloat ? "float" : "double";
  std::string_view t = numberText(v, path, typeName);
  bool negative = false;
  if (!t.empty() && t.front() == '-') {
    negative = true;
    t.remove_prefix(1);
  }
  if (t == "infinity") return negative ? -HUGE_VAL : HUGE_VAL;
  if (t.empty() || !((t.front() >= '0' && t.front() <= '9') || t.front() == '.')) fail(v, path, typeName);
  double d = 0;
  auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), d);
  if (ptr != t.data() + t.size()) fail(v, path, typeName);
  if (ec == std::errc::result_out_of_range) {
    d = std::strtod(std::string(t).c_str(), nullptr);  // distinguishes underflow (kept) from overflow
    if (std::isinf(d)) fail(v, path, typeName, number_is_too_large);
  }
  else if (ec != std::errc()) {
    fail(v, path, typeName);
  }
  if (asFloat && std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
    fail(v, path, typeName, number_is_too_large);
  return negative ? -d : d;
}

bool decodeBool(Value const& v, KeyPath const& path)
{
  if (v.kind == Kind::kBool || v.kind == Kind::kString) {
    if (v.text == "true") return true;
    if (v.text == "false") return false;
  }
  fail(v, path, "bool");
}

std::string decodeString(Value const& v, KeyPath const& path)
{
  if (v.kind == Kind::kString || v.kind == Kind::kNumber || v.kind == Kind::kBool) return v.text;
  fail(v, path, "string");
}

std::vector<Value> const& decodeSequence(Value const& v, KeyPath const& path, char const* typeName,
                                         std::size_t expected)
{
  if (v.kind != Kind::kSequence) fail(v, path, typeName);
  if (expected != std::size_t(-1) && v.sequence.size() != expected) {
    fhicl::exception e(type_mismatch);
    e << "key \"" << render(path) << "\"";
    std::string const where = describe(v.pos);
    if (!where.empty()) e << " (defined at " << where << ")";
    e << ": a sequence of " << v.sequence.size() << " elements does not make a " << typeName << " of "
      << expected << "\n";
    throw e;
  }
  return v.sequence;
}

ParameterSet decodeTable(Value const& v, KeyPath const& path)
{
  if (v.kind != Kind::kTable) fail(v, path, "table");
  ParameterSet ps = v.table;
  Access::setPrefix(ps, render(path));
  return ps;
}

// ---------------------------------------------------------------- encoding

Value encodeSigned(long long x)
{
  Value v;
  v.kind = Kind::kNumber;
  v.text = std::to_string(x);
  return v;
}

Value encodeUnsigned(unsigned long long x)
{
  Value v;
  v.kind = Kind::kNumber;
  v.text = std::to_string(x);
  return v;
}

Value encodeDouble(double x)
{
  Value v;
  v.kind = Kind::kNumber;
  v.text = formatDouble(x);
  return v;
}

Value encodeBool(bool x)
{
  Value v;
  v.kind = Kind::kBool;
  v.text = x ? "true" : "false";
  return v;
}

Value encodeString(std::string x)
{
  Value v;
  v.kind = Kind::kString;
  v.text = std::move(x);
  return v;
}

Value encodeTable(ParameterSet const& ps)
{
  Value v;
  v.kind = Kind::kTable;
  v.table = ps;
  Access::setPrefix(v.table, {});
  return v;
}

Value encodeSequence(std::vector<Value> elements)
{
  Value v;
  v.kind = Kind::kSequence;
  v.sequence = std::move(elements);
  return v;
}

Value encodeNil() { return Value{}; }

// ---------------------------------------------------------------- assignment

namespace {

[[noreturn]] void assignError(error code, std::string_view where, std::string const& text)
{
  throw fhicl::exception(code) << where << text << "\n";
}

// Applies a protection found on the way to (or at) the target: true when the assignment is to be
// silently dropped; throws for @protect_error.
bool blockedBy(Value const& existing, KeySegments const& segments, std::size_t depth,
               std::string_view where)
{
  if (existing.protection == Protection::kNone) return false;
  if (existing.protection == Protection::kIgnore) return true;
  assignError(protection_violation, where,
              "\"" + joinKey(segments, depth) + "\" is protected with @protect_error" +
                (existing.pos.file ? " (defined at " + describe(existing.pos) + ")" : std::string()) +
                " and cannot be changed");
}

bool sameShape(Value const& a, Value const& b)
{
  if (a.isAtom() && b.isAtom()) return true;
  return a.kind == b.kind;
}

} // namespace

void assign(Table& root, KeySegments const& segments, Value value, AssignMode mode,
            std::string_view where, error errorCode)
{
  bool const defining = mode == AssignMode::kDefine || mode == AssignMode::kErase;
  Table* table = &root;
  Value* slot = nullptr;  // the value reached so far (null at the root)
  for (std::size_t i = 0; i < segments.size(); ++i) {
    KeySegment const& seg = segments[i];
    bool const last = i + 1 == segments.size();
    if (seg.isIndex()) {
      if (!slot || slot->kind != Kind::kSequence)
        assignError(errorCode, where, "\"" + joinKey(segments, i) + "\" is not a sequence");
      if (seg.index >= slot->sequence.size())
        assignError(errorCode, where,
                    "index " + std::to_string(seg.index) + " is out of range for \"" + joinKey(segments, i) +
                      "\" (" + std::to_string(slot->sequence.size()) + " elements)");
      Value& element = slot->sequence[seg.index];
      if (defining && blockedBy(element, segments, i + 1, where)) return;
      if (last) {
        if (mode == AssignMode::kErase)
          assignError(errorCode, where, "@erase cannot remove sequence element \"" + joinKey(segments, i + 1) + "\"");
        if (mode == AssignMode::kPut)
          assignError(cant_insert, where, "key \"" + joinKey(segments, i + 1) + "\" is already present");
        if (mode == AssignMode::kReplaceCompatible && !sameShape(element, value))
          assignError(type_mismatch, where, "key \"" + joinKey(segments, i + 1) + "\" holds a different kind of value");
        element = std::move(value);
        return;
      }
      slot = &element;
      continue;
    }
    if (slot) {
      if (slot->kind != Kind::kTable)
        assignError(errorCode, where, "\"" + joinKey(segments, i) + "\" is not a table");
      table = &Access::mutableTable(slot->table);
    }
    auto it = table->members.lower_bound(seg.name);
    bool const present = it != table->members.end() && it->first == seg.name;
    if (last) {
      if (!present) {
        if (mode != AssignMode::kErase) table->members.emplace_hint(it, std::string(seg.name), std::move(value));
        return;
      }
      if (defining && blockedBy(it->second, segments, i + 1, where)) return;
      switch (mode) {
      case AssignMode::kErase: table->members.erase(it); return;
      case AssignMode::kPut:
        assignError(cant_insert, where, "key \"" + joinKey(segments, i + 1) + "\" is already present");
      case AssignMode::kReplaceCompatible:
        if (!sameShape(it->second, value))
          assignError(type_mismatch, where, "key \"" + joinKey(segments, i + 1) + "\" holds a different kind of value");
        [[fallthrough]];
      default: it->second = std::move(value); return;
      }
    }
    if (!present) {
      if (mode == AssignMode::kErase) return;
      Value sub;
      sub.kind = Kind::kTable;
      sub.pos = value.pos;
      sub.inProlog = value.inProlog;
      it = table->members.emplace_hint(it, std::string(seg.name), std::move(sub));
    }
    else if (defining && blockedBy(it->second, segments, i + 1, where)) {
      return;
    }
    slot = &it->second;
  }
}

// ---------------------------------------------------------------- printing

namespace {

void writeCompact(std::string& out, Table const* table);

void writeCompact(std::string& out, Value const& v)
{
  switch (v.kind) {
  case Kind::kNil: out += "@nil"; break;
  case Kind::kBool:
  case Kind::kNumber: out += v.text; break;
  case Kind::kString: appendQuoted(out, v.text); break;
  case Kind::kSequence:
    out += '[';
    for (std::size_t i = 0; i < v.sequence.size(); ++i) {
      if (i) out += ',';
      writeCompact(out, v.sequence[i]);
    }
    out += ']';
    break;
  case Kind::kTable:
    out += '{';
    writeCompact(out, Access::table(v.table));
    out += '}';
    break;
  }
}

void writeCompact(std::string& out, Table const* table)
{
  if (!table) return;
  bool first = true;
  for (auto const& [name, v] : table->members) {
    if (!first) out += ' ';
    first = false;
    out += name;
    out += ':';
    writeCompact(out, v);
  }
}

void pad(std::string& out, unsigned level) { out.append(3 * level, ' '); }

void writeIndented(std::string& out, Table const* table, unsigned level);

void writeIndented(std::string& out, Value const& v, unsigned level)
{
  switch (v.kind) {
  case Kind::kSequence: {
    if (v.sequence.empty()) {
      out += "[]";
      break;
    }
    bool flat = true;
    for (auto const& e : v.sequence) flat = flat && e.isAtom();
    if (flat) {
      out += "[";
      for (std::size_t i = 0; i < v.sequence.size(); ++i) {
        if (i) out += ", ";
        writeCompact(out, v.sequence[i]);
      }
      out += "]";
      break;
    }
    out += "[\n";
    for (std::size_t i = 0; i < v.sequence.size(); ++i) {
      pad(out, level + 1);
      writeIndented(out, v.sequence[i], level + 1);
      out += i + 1 < v.sequence.size() ? ",\n" : "\n";
    }
    pad(out, level);
    out += "]";
    break;
  }
  case Kind::kTable: {
    Table const* t = Access::table(v.table);
    if (!t || t->members.empty()) {
      out += "{}";
      break;
    }
    out += "{\n";
    writeIndented(out, t, level + 1);
    pad(out, level);
    out += "}";
    break;
  }
  default: writeCompact(out, v);
  }
}

void writeIndented(std::string& out, Table const* table, unsigned level)
{
  if (!table) return;
  for (auto const& [name, v] : table->members) {
    pad(out, level);
    out += name;
    out += ": ";
    writeIndented(out, v, level);
    out += '\n';
  }
}

bool equalValues(Value const& a, Value const& b);

bool equalTables(Table const* a, Table const* b)
{
  if (a == b) return true;
  std::size_t const na = a ? a->members.size() : 0;
  std::size_t const nb = b ? b->members.size() : 0;
  if (na != nb) return false;
  if (na == 0) return true;
  auto ia = a->members.begin();
  for (auto ib = b->members.begin(); ib != b->members.end(); ++ia, ++ib)
    if (ia->first != ib->first || !equalValues(ia->second, ib->second)) return false;
  return true;
}

bool equalValues(Value const& a, Value const& b)
{
  if (a.kind != b.kind) return false;
  switch (a.kind) {
  case Kind::kNil: return true;
  case Kind::kSequence:
    if (a.sequence.size() != b.sequence.size()) return false;
    for (std::size_t i = 0; i < a.sequence.size(); ++i)
      if (!equalValues(a.sequence[i], b.sequence[i])) return false;
    return true;
  case Kind::kTable: return equalTables(Access::table(a.table), Access::table(b.table));
  default: return a.text == b.text;
  }
}

void collectKeys(std::vector<std::string>& keys, std::string const& prefix, Value const& v);

void collectKeys(std::vector<std::string>& keys, std::string const& prefix, Table const* t)
{
  if (!t) return;
  for (auto const& [name, v] : t->members) {
    std::string key = prefix.empty() ? name : prefix + "." + name;
    keys.push_back(key);
    collectKeys(keys, key, v);
  }
}

void collectKeys(std::vector<std::string>& keys, std::string const& prefix, Value const& v)
{
  if (v.kind == Kind::kTable) collectKeys(keys, prefix, Access::table(v.table));
  if (v.kind == Kind::kSequence)
    for (std::size_t i = 0; i < v.sequence.size(); ++i) {
      std::string key = prefix + "[" + std::to_string(i) + "]";
      keys.push_back(key);
      collectKeys(keys, key, v.sequence[i]);
    }
}

} // namespace

std::string translate(error code)
{
  switch (code) {
  case incomplete_key: return "Incomplete key";
  case unimplemented: return "Unimplemented feature";
  case cant_find: return "Can't find key";
  case cant_happen: return "Can't happen";
  case cant_insert: return "Can't insert key";
  case number_is_too_large: return "Excessive value";
  case parse_error: return "Parse error";
  case type_mismatch: return "Type mismatch";
  case protection_violation: return "Protection violation";
  case other: break;
  }
  return "Other error";
}

} // namespace detail

// ---------------------------------------------------------------- ParameterSet

using detail::Kind;
using detail::Value;

bool ParameterSet::is_empty() const noexcept { return !fTable || fTable->members.empty(); }

std::string ParameterSet::to_string() const
{
  std::string out;
  detail::writeCompact(out, fTable.get());
  return out;
}

std::string ParameterSet::to_indented_string(unsigned initial_indent_level) const
{
  std::string out;
  detail::writeIndented(out, fTable.get(), initial_indent_level);
  return out;
}

ParameterSetID ParameterSet::id() const
{
  if (!fTable) return ParameterSetID::fromCanonicalString({});
  if (!fTable->id) fTable->id = ParameterSetID::fromCanonicalString(to_string());
  return *fTable->id;
}

std::vector<std::string> ParameterSet::get_names() const
{
  std::vector<std::string> names;
  if (fTable)
    for (auto const& member : fTable->members) names.push_back(member.first);
  return names;
}

std::vector<std::string> ParameterSet::get_pset_names() const
{
  std::vector<std::string> names;
  if (fTable)
    for (auto const& [name, v] : fTable->members)
      if (v.kind == Kind::kTable) names.push_back(name);
  return names;
}

std::vector<std::string> ParameterSet::get_all_keys() const
{
  std::vector<std::string> keys;
  detail::collectKeys(keys, {}, fTable.get());
  return keys;
}

Value const* ParameterSet::find(std::string_view key) const
{
  // Walks the key without building a segment list: this is the hot path of every get().
  Value const* v = nullptr;
  detail::Table const* table = fTable.get();
  std::size_t i = 0;
  if (key.empty() || key.front() == '.' || key.front() == '[') return nullptr;
  while (i < key.size()) {
    if (key[i] == '[') {
      std::size_t const close = key.find(']', i);
      if (close == std::string_view::npos || !v || v->kind != Kind::kSequence) return nullptr;
      std::size_t index = 0;
      auto [ptr, ec] = std::from_chars(key.data() + i + 1, key.data() + close, index);
      if (ec != std::errc() || ptr != key.data() + close || close == i + 1) return nullptr;
      if (index >= v->sequence.size()) return nullptr;
      v = &v->sequence[index];
      i = close + 1;
      continue;
    }
    if (key[i] == '.') ++i;
    std::size_t const end = key.find_first_of(".[", i);
    std::size_t const stop = end == std::string_view::npos ? key.size() : end;
    if (stop == i) return nullptr;
    if (v) table = v->kind == Kind::kTable ? detail::Access::table(v->table) : nullptr;
    if (!table) return nullptr;
    auto it = table->members.find(key.substr(i, stop - i));
    if (it == table->members.end()) return nullptr;
    v = &it->second;
    i = stop;
  }
  return v;
}

void ParameterSet::throwCantFind(std::string const& key) const
{
  detail::KeyPath const path{this, key, nullptr, 0};
  throw fhicl::exception(cant_find) << "can't find key \"" << detail::render(path) << "\"\n";
}

bool ParameterSet::has_key(std::string const& key) const { return find(key) != nullptr; }

bool ParameterSet::is_key_to_table(std::string const& key) const
{
  auto const* v = find(key);
  return v && v->kind == Kind::kTable;
}

bool ParameterSet::is_key_to_sequence(std::string const& key) const
{
  auto const* v = find(key);
  return v && v->kind == Kind::kSequence;
}

bool ParameterSet::is_key_to_atom(std::string const& key) const
{
  auto const* v = find(key);
  return v && v->isAtom();
}

std::string ParameterSet::get_src_info(std::string const& key) const
{
  auto const* v = find(key);
  return v ? detail::describe(v->pos) : std::string();
}

void ParameterSet::insert(std::string const& key, Value value, bool replace, bool compatible)
{
  detail::KeySegments segments;
  if (!detail::splitKey(key, segments))
    throw fhicl::exception(incomplete_key) << "malformed key \"" << key << "\"\n";
  // Names must be FHiCL names, so that the printed form reads back.
  for (std::size_t i = 0; i < segments.size(); ++i) {
    std::string_view const name = segments[i].name;
    bool valid = segments[i].isIndex() || (!std::isdigit(static_cast<unsigned char>(name.front())));
    for (char c : name) valid = valid && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
    if (!valid) throw fhicl::exception(cant_insert) << "\"" << key << "\" is not a valid FHiCL name\n";
  }
  auto const mode = !replace ? detail::AssignMode::kPut
                    : compatible ? detail::AssignMode::kReplaceCompatible
                                 : detail::AssignMode::kReplace;
  // Build into a private copy so that a failed put leaves this set unchanged.
  ParameterSet copy = *this;
  detail::assign(detail::Access::mutableTable(copy), segments, std::move(value), mode, {}, cant_insert);
  fTable = std::move(copy.fTable);
}

void ParameterSet::put(std::string const& key) { insert(key, detail::encodeNil(), false, false); }

bool ParameterSet::erase(std::string const& key)
{
  if (!has_key(key)) return false;
  detail::KeySegments segments;
  if (!detail::splitKey(key, segments)) return false;
  ParameterSet copy = *this;
  detail::assign(detail::Access::mutableTable(copy), segments, Value{}, detail::AssignMode::kErase, {}, cant_insert);
  fTable = std::move(copy.fTable);
  return true;
}

bool ParameterSet::operator==(ParameterSet const& other) const
{
  return detail::equalTables(fTable.get(), other.fTable.get());
}

} // namespace fhicl
