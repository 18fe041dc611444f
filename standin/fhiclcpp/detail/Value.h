#ifndef fhiclcpp_detail_Value_h
#define fhiclcpp_detail_Value_h
// The storage behind fhicl::ParameterSet, and the conversions between stored values and C++ types.
// Included by fhiclcpp/ParameterSet.h; not meant to be included on its own.

#ifndef fhiclcpp_ParameterSet_h
#error "include fhiclcpp/ParameterSet.h instead"
#endif

namespace fhicl::detail {

enum class Kind : std::uint8_t { kNil, kBool, kNumber, kString, kSequence, kTable };
enum class Protection : std::uint8_t { kNone, kIgnore, kError };

/// Where a value was defined: an index into the source-name registry (0 = unknown), line, column.
struct SourcePos {
  std::uint32_t file{0};
  std::uint32_t line{0};
  std::uint32_t column{0};
};

/// Registers a source name (file path or "<string>"); returns its index (never 0).
std::uint32_t registerSource(std::string const& name);
/// The name registered under `index` ("" for 0).
std::string const& sourceName(std::uint32_t index);
/// "file:line:column", or "" when unknown.
std::string describe(SourcePos const& pos);

/// One FHiCL value. Atoms keep their canonical text: numbers in canonical form ("5", "2.5",
/// "1e+20", "infinity"), booleans "true"/"false", strings unquoted and unescaped.
class Value {
public:
  Kind kind{Kind::kNil};
  Protection protection{Protection::kNone};
  bool inProlog{false};
  SourcePos pos;
  std::string text;
  std::vector<Value> sequence;
  ParameterSet table;

  bool isAtom() const noexcept { return kind != Kind::kSequence && kind != Kind::kTable; }
};

/// Members sorted by name.
struct Table {
  std::map<std::string, Value, std::less<>> members;
  mutable std::optional<ParameterSetID> id;  // cached; storage is immutable once shared
  mutable std::uint64_t expandedSize{0};     // cached count of values below, shared tables counted
                                             // at each use (0 = not known); see the parser
};

/// The key being read, built up without allocation while decoding nested values; rendered to
/// text only for error messages.
struct KeyPath {
  ParameterSet const* owner;
  std::string_view name;      // the key passed to get() at the top, empty for sequence elements
  KeyPath const* parent;      // null at the top
  std::size_t index;          // element index when parent is set
};
/// The full key ("physics.producers.calhit.Seed[2]").
std::string render(KeyPath const& path);

// Conversions of atoms; each throws fhicl::exception naming the key on failure.
long long decodeSigned(Value const& v, KeyPath const& path, long long lo, long long hi, char const* typeName);
unsigned long long decodeUnsigned(Value const& v, KeyPath const& path, unsigned long long hi, char const* typeName);
double decodeDouble(Value const& v, KeyPath const& path, bool asFloat);
bool decodeBool(Value const& v, KeyPath const& path);
std::string decodeString(Value const& v, KeyPath const& path);
/// The elements of a sequence value; `expected` (when not npos) is the exact length required.
std::vector<Value> const& decodeSequence(Value const& v, KeyPath const& path, char const* typeName,
                                         std::size_t expected = std::size_t(-1));
ParameterSet decodeTable(Value const& v, KeyPath const& path);

Value encodeSigned(long long x);
Value encodeUnsigned(unsigned long long x);
Value encodeDouble(double x);
Value encodeBool(bool x);
Value encodeString(std::string x);
Value encodeTable(ParameterSet const& ps);
Value encodeSequence(std::vector<Value> elements);
Value encodeNil();

template <class T>
struct Codec;

template <>
struct Codec<bool> {
  static void decode(Value const& v, bool& out, KeyPath const& path) { out = decodeBool(v, path); }
  static Value encode(bool x) { return encodeBool(x); }
};

template <class T>
constexpr char const* integralName()
{
  if constexpr (std::is_same_v<T, int>) return "int";
  else if constexpr (std::is_same_v<T, unsigned>) return "unsigned int";
  else if constexpr (std::is_same_v<T, long>) return "long";
  else if constexpr (std::is_same_v<T, unsigned long>) return "unsigned long";
  else if constexpr (std::is_same_v<T, long long>) return "long long";
  else if constexpr (std::is_same_v<T, unsigned long long>) return "unsigned long long";
  else if constexpr (std::is_same_v<T, short>) return "short";
  else if constexpr (std::is_same_v<T, unsigned short>) return "unsigned short";
  else return "integer";
}

template <class T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
struct Codec<T> {
  static void decode(Value const& v, T& out, KeyPath const& path)
  {
    if constexpr (std::is_signed_v<T>)
      out = static_cast<T>(decodeSigned(v, path, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(),
                                        integralName<T>()));
    else
      out = static_cast<T>(decodeUnsigned(v, path, std::numeric_limits<T>::max(), integralName<T>()));
  }
  static Value encode(T x)
  {
    if constexpr (std::is_signed_v<T>) return encodeSigned(x);
    else return encodeUnsigned(x);
  }
};

template <class T>
  requires std::is_floating_point_v<T>
struct Codec<T> {
  static void decode(Value const& v, T& out, KeyPath const& path)
  {
    out = static_cast<T>(decodeDouble(v, path, std::is_same_v<T, float>));
  }
  static Value encode(T x) { return encodeDouble(static_cast<double>(x)); }
};

template <>
struct Codec<std::string> {
  static void decode(Value const& v, std::string& out, KeyPath const& path) { out = decodeString(v, path); }
  static Value encode(std::string const& x) { return encodeString(x); }
};

template <>
struct Codec<char const*> {
  static Value encode(char const* x) { return encodeString(x); }
};

template <>
struct Codec<char*> {
  static Value encode(char const* x) { return encodeString(x); }
};

template <>
struct Codec<std::string_view> {
  static Value encode(std::string_view x) { return encodeString(std::string(x)); }
};

template <>
struct Codec<ParameterSet> {
  static void decode(Value const& v, ParameterSet& out, KeyPath const& path) { out = decodeTable(v, path); }
  static Value encode(ParameterSet const& x) { return encodeTable(x); }
};

template <class T, class A>
struct Codec<std::vector<T, A>> {
  static void decode(Value const& v, std::vector<T, A>& out, KeyPath const& path)
  {
    auto const& elements = decodeSequence(v, path, "sequence");
    out.clear();
    out.resize(elements.size());
    for (std::size_t i = 0; i < elements.size(); ++i) {
      KeyPath const element{path.owner, {}, &path, i};
      if constexpr (std::is_same_v<T, bool>) {
        bool b{};
        Codec<bool>::decode(elements[i], b, element);
        out[i] = b;
      }
      else {
        Codec<T>::decode(elements[i], out[i], element);
      }
    }
  }
  static Value encode(std::vector<T, A> const& x)
  {
    std::vector<Value> elements;
    elements.reserve(x.size());
    for (auto const& e : x) elements.push_back(Codec<std::decay_t<decltype(e)>>::encode(e));
    return encodeSequence(std::move(elements));
  }
};

template <class T, std::size_t N>
struct Codec<std::array<T, N>> {
  static void decode(Value const& v, std::array<T, N>& out, KeyPath const& path)
  {
    auto const& elements = decodeSequence(v, path, "array", N);
    for (std::size_t i = 0; i < N; ++i) {
      KeyPath const element{path.owner, {}, &path, i};
      Codec<T>::decode(elements[i], out[i], element);
    }
  }
  static Value encode(std::array<T, N> const& x)
  {
    std::vector<Value> elements;
    elements.reserve(N);
    for (auto const& e : x) elements.push_back(Codec<T>::encode(e));
    return encodeSequence(std::move(elements));
  }
};

template <class... Ts>
struct Codec<std::tuple<Ts...>> {
  static void decode(Value const& v, std::tuple<Ts...>& out, KeyPath const& path)
  {
    auto const& elements = decodeSequence(v, path, "tuple", sizeof...(Ts));
    decodeAll(elements, out, path, std::index_sequence_for<Ts...>{});
  }
  static Value encode(std::tuple<Ts...> const& x)
  {
    std::vector<Value> elements;
    std::apply([&](auto const&... e) { (elements.push_back(Codec<std::decay_t<decltype(e)>>::encode(e)), ...); }, x);
    return encodeSequence(std::move(elements));
  }

private:
  template <std::size_t... I>
  static void decodeAll(std::vector<Value> const& elements, std::tuple<Ts...>& out, KeyPath const& path,
                        std::index_sequence<I...>)
  {
    (Codec<Ts>::decode(elements[I], std::get<I>(out), KeyPath{path.owner, {}, &path, I}), ...);
  }
};

template <class A, class B>
struct Codec<std::pair<A, B>> {
  static void decode(Value const& v, std::pair<A, B>& out, KeyPath const& path)
  {
    auto const& elements = decodeSequence(v, path, "pair", 2);
    Codec<A>::decode(elements[0], out.first, KeyPath{path.owner, {}, &path, 0});
    Codec<B>::decode(elements[1], out.second, KeyPath{path.owner, {}, &path, 1});
  }
  static Value encode(std::pair<A, B> const& x)
  {
    std::vector<Value> elements;
    elements.push_back(Codec<A>::encode(x.first));
    elements.push_back(Codec<B>::encode(x.second));
    return encodeSequence(std::move(elements));
  }
};

/// Parser and ParameterSet internals: mutable access to storage (copy-on-write).
struct Access {
  /// The table of `ps`, made unique to `ps` first (copied when shared, created when empty).
  static Table& mutableTable(ParameterSet& ps);
  static Table const* table(ParameterSet const& ps) noexcept { return ps.fTable.get(); }
  static std::shared_ptr<std::string const> const& prefix(ParameterSet const& ps) noexcept { return ps.fPrefix; }
  static void setPrefix(ParameterSet& ps, std::string prefix);
};

} // namespace fhicl::detail

#endif
