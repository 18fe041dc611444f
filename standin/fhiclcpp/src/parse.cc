// The FHiCL parser: one pass over the text, building the resolved table directly.
//
// Includes are lexical (an `#include "file"` line is replaced by the file's text), references are
// resolved at the point they appear against what has been defined so far, and later definitions
// replace earlier ones. Prolog members are dropped at the end.
#include "fhiclcpp/make_ParameterSet.h"
#include "fhiclcpp/detail/Assign.h"

#include "cetlib/filepath_maker.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/stat.h>

namespace fhicl {
namespace {

using detail::AssignMode;
using detail::Kind;
using detail::KeySegment;
using detail::KeySegments;
using detail::Protection;
using detail::SourcePos;
using detail::Table;
using detail::Value;

constexpr int kMaxNesting = 400;      // tables and sequences inside each other
constexpr std::size_t kMaxIncludeDepth = 64;
// References copy values (tables by sharing), so a few lines can describe a configuration that
// doubles at every step; the values brought in by references are counted, as printed, and the
// parse stops beyond this many rather than exhausting memory or time.
constexpr std::uint64_t kMaxReferencedValues = std::uint64_t(1) << 22;

// Number of values `v` stands for when printed: shared tables count at every place they appear.
// Saturates above kMaxReferencedValues; cached per table.
std::uint64_t expandedSize(Value const& v)
{
  std::uint64_t n = 1;
  if (v.kind == Kind::kSequence)
    for (auto const& e : v.sequence) {
      n += expandedSize(e);
      if (n > kMaxReferencedValues) return n;
    }
  if (v.kind == Kind::kTable)
    if (auto const* t = detail::Access::table(v.table)) {
      if (t->expandedSize == 0) {
        std::uint64_t members = 0;
        for (auto const& member : t->members) {
          members += expandedSize(member.second);
          if (members > kMaxReferencedValues) break;
        }
        t->expandedSize = members;
      }
      n += t->expandedSize;
    }
  return n;
}

bool isNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

std::string quoteChar(char c)
{
  if (c == '\n') return "end of line";
  if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "byte 0x%02x", static_cast<unsigned char>(c));
    return buf;
  }
  return std::string("'") + c + "'";
}

struct Source {
  std::string text;
  std::string name;       // as shown in messages
  std::string canonical;  // real path, for cycle detection ("" for text)
  std::uint32_t file{0};
  std::size_t pos{0};
  std::size_t lineStart{0};
  std::uint32_t line{1};
  SourcePos includedFrom;  // file 0 for the top document
};

bool readFile(std::string const& path, std::string& text)
{
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return false;
  text = std::move(buffer).str();
  return true;
}

std::string canonicalPath(std::string const& path)
{
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return path;
  std::string result(real);
  std::free(real);
  return result;
}

class Parser {
public:
  explicit Parser(cet::filepath_maker& maker) : fMaker(maker) {}

  ParameterSet parseFile(std::string const& filename)
  {
    std::string path;
    try {
      path = fMaker(filename);
    }
    catch (cet::exception const& e) {
      throw fhicl::exception(parse_error) << "can't find configuration file \"" << filename << "\": " << trim(e.message())
                                          << "\n";
    }
    std::string text;
    if (!readFile(path, text))
      throw fhicl::exception(parse_error) << "can't open configuration file \"" << path << "\"\n";
    push(std::move(text), path, canonicalPath(path), SourcePos{});
    return run();
  }

  ParameterSet parseText(std::string text, std::string const& sourceName)
  {
    push(std::move(text), sourceName, {}, SourcePos{});
    return run();
  }

private:
  // ------------------------------------------------------------ sources and positions

  void push(std::string text, std::string const& name, std::string canonical, SourcePos includedFrom)
  {
    auto source = std::make_unique<Source>();
    source->text = std::move(text);
    source->name = name;
    source->canonical = std::move(canonical);
    source->file = detail::registerSource(name);
    source->includedFrom = includedFrom;
    fStack.push_back(std::move(source));
  }

  Source& src() { return *fStack.back(); }
  bool more() const { return fStack.back()->pos < fStack.back()->text.size(); }
  char peek() const { return more() ? fStack.back()->text[fStack.back()->pos] : '\0'; }
  char peekAt(std::size_t ahead) const
  {
    auto const& s = *fStack.back();
    return s.pos + ahead < s.text.size() ? s.text[s.pos + ahead] : '\0';
  }
  bool lookingAt(std::string_view word) const
  {
    auto const& s = *fStack.back();
    return s.text.compare(s.pos, word.size(), word) == 0;
  }

  SourcePos here() const
  {
    auto const& s = *fStack.back();
    return {s.file, s.line, static_cast<std::uint32_t>(s.pos - s.lineStart + 1)};
  }

  void newline()
  {
    auto& s = src();
    ++s.pos;
    ++s.line;
    s.lineStart = s.pos;
  }

  static std::string trim(std::string text)
  {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
  }

  std::string where(SourcePos const& pos) const
  {
    std::string out = detail::describe(pos) + ": ";
    return out;
  }

  std::string includeChain() const
  {
    std::string out;
    for (std::size_t i = fStack.size(); i-- > 1;)
      out += "\n  (included from " + detail::sourceName(fStack[i]->includedFrom.file) + ":" +
             std::to_string(fStack[i]->includedFrom.line) + ")";
    return out;
  }

  [[noreturn]] void fail(SourcePos const& pos, std::string const& what, error code = parse_error) const
  {
    throw fhicl::exception(code) << where(pos) << what << includeChain() << "\n";
  }
  [[noreturn]] void fail(std::string const& what) const { fail(here(), what); }

  std::string found() const { return more() ? quoteChar(peek()) : std::string("end of file"); }

  // Skips blanks, newlines, comments and #include lines; leaves included files when they end.
  void skipSpace()
  {
    for (;;) {
      if (!more()) {
        if (fStack.size() == 1) return;
        fDone.push_back(std::move(fStack.back()));  // names may still point into its text
        fStack.pop_back();
        continue;
      }
      char const c = peek();
      if (c == '\n') newline();
      else if (isBlank(c)) ++src().pos;
      else if (c == '#') {
        if (src().pos == src().lineStart && lookingAt("#include") && !isNameChar(peekAt(8))) include();
        else skipLine();
      }
      else if (c == '/' && peekAt(1) == '/') skipLine();
      else return;
    }
  }

  void skipLine()
  {
    auto& s = src();
    std::size_t const eol = s.text.find('\n', s.pos);
    s.pos = eol == std::string::npos ? s.text.size() : eol;
  }

  void include()
  {
    SourcePos const at = here();
    auto& s = src();
    s.pos += 8;  // "#include"
    if (!isBlank(peek())) fail(at, "malformed #include: expected #include \"file\"");
    while (isBlank(peek())) ++s.pos;
    if (peek() != '"') fail(here(), "malformed #include: expected a double-quoted file name, found " + found());
    std::size_t const begin = ++s.pos;
    while (more() && peek() != '"' && peek() != '\n') ++s.pos;
    if (peek() != '"') fail(at, "malformed #include: unterminated file name");
    std::string const name = s.text.substr(begin, s.pos - begin);
    ++s.pos;
    while (isBlank(peek())) ++s.pos;
    if (more() && peek() != '\n' && peek() != '#' && !(peek() == '/' && peekAt(1) == '/'))
      fail(here(), "unexpected " + found() + " after #include \"" + name + "\"");
    skipLine();
    if (name.empty()) fail(at, "#include of an empty file name");
    if (fStack.size() > kMaxIncludeDepth) fail(at, "#include nested too deeply");

    std::string path;
    try {
      path = fMaker(name);
    }
    catch (cet::exception const& e) {
      fail(at, "can't find include file \"" + name + "\": " + trim(e.message()));
    }
    std::string const canonical = canonicalPath(path);
    for (auto const& open : fStack)
      if (!open->canonical.empty() && open->canonical == canonical) {
        std::string cycle;
        for (auto const& f : fStack)
          if (!f->canonical.empty()) cycle += f->name + " -> ";
        fail(at, "#include cycle: " + cycle + path);
      }
    std::string text;
    if (!readFile(path, text)) fail(at, "can't open include file \"" + path + "\"");
    push(std::move(text), path, canonical, at);
  }

  // ------------------------------------------------------------ tokens

  std::string_view readName()
  {
    auto& s = src();
    std::size_t const begin = s.pos;
    while (more() && isNameChar(peek())) ++s.pos;
    return std::string_view(s.text).substr(begin, s.pos - begin);
  }

  // A qualified name: name ( '.' name | '[' index ']' )*, without spaces.
  void readQualifiedName(KeySegments& segments, char const* context)
  {
    segments.clear();
    if (!isNameStart(peek())) fail("expected " + std::string(context) + ", found " + found());
    segments.push_back({readName(), 0});
    for (;;) {
      if (peek() == '.') {
        ++src().pos;
        if (!isNameStart(peek())) fail("expected a name after '.', found " + found());
        segments.push_back({readName(), 0});
      }
      else if (peek() == '[') {
        ++src().pos;
        if (!isDigit(peek())) fail("expected an index after '[', found " + found());
        std::size_t index = 0;
        while (isDigit(peek())) {
          if (index > 100000000) fail("index too large");
          index = index * 10 + static_cast<std::size_t>(peek() - '0');
          ++src().pos;
        }
        if (peek() != ']') fail("expected ']' after index, found " + found());
        ++src().pos;
        segments.push_back({{}, index});
      }
      else {
        return;
      }
    }
  }

  bool atDelimiter() const
  {
    if (!more()) return true;
    char const c = peek();
    return c == '\n' || isBlank(c) || c == ',' || c == ']' || c == '}' || c == '#' || (c == '/' && peekAt(1) == '/');
  }

  void expectDelimiter(char const* after)
  {
    if (!atDelimiter()) fail("unexpected " + found() + " after " + after);
  }

  // ------------------------------------------------------------ references

  // Resolves the name after a reference that starts at `at` against what is defined so far.
  Value const& resolve(SourcePos const& at, char const* kind)
  {
    KeySegments segments;
    readQualifiedName(segments, "a name after the reference");
    expectDelimiter("reference");
    Value const* v = nullptr;
    Table const* table = &fRoot;
    for (std::size_t i = 0; i < segments.size(); ++i) {
      KeySegment const& seg = segments[i];
      if (seg.isIndex()) {
        if (!v || v->kind != Kind::kSequence || seg.index >= v->sequence.size()) {
          v = nullptr;
          break;
        }
        v = &v->sequence[seg.index];
        continue;
      }
      if (v) table = v->kind == Kind::kTable ? detail::Access::table(v->table) : nullptr;
      if (!table) {
        v = nullptr;
        break;
      }
      auto it = table->members.find(seg.name);
      if (it == table->members.end()) {
        v = nullptr;
        break;
      }
      v = &it->second;
    }
    if (!v)
      fail(at, std::string("can't find \"") + detail::joinKey(segments, segments.size()) + "\" referenced by " + kind,
           cant_find);
    return *v;
  }

  // Counts the values a reference at `at` brings in; fails beyond kMaxReferencedValues.
  void charge(Value const& v, SourcePos const& at)
  {
    fReferencedValues += expandedSize(v);
    if (fReferencedValues > kMaxReferencedValues)
      fail(at, "references expand the configuration beyond " + std::to_string(kMaxReferencedValues) + " values");
  }

  // ------------------------------------------------------------ values

  // Parses a value. Sets `erase` (when not null) for @erase, which only a definition may use.
  Value parseValue(bool* erase = nullptr)
  {
    skipSpace();
    SourcePos const at = here();
    char const c = peek();
    Value v;
    v.pos = at;
    if (c == '{') return parseTable();
    if (c == '[') return parseSequence();
    if (c == '"' || c == '\'') {
      v.kind = Kind::kString;
      v.text = c == '"' ? readDoubleQuoted() : readSingleQuoted();
      expectDelimiter("string");
      return v;
    }
    if (c == '@') {
      if (lookingAt("@nil")) {
        src().pos += 4;
        expectDelimiter("@nil");
        return v;
      }
      if (lookingAt("@local::")) {
        src().pos += 8;
        Value copy = resolve(at, "@local::");
        charge(copy, at);
        copy.pos = at;
        copy.protection = Protection::kNone;
        copy.inProlog = false;
        return copy;
      }
      if (lookingAt("@erase")) {
        if (!erase) fail(at, "@erase can only be the value of a definition");
        src().pos += 6;
        expectDelimiter("@erase");
        *erase = true;
        return v;
      }
      if (lookingAt("@table::")) fail(at, "@table:: can only splice members into a table");
      if (lookingAt("@sequence::")) fail(at, "@sequence:: can only splice elements into a sequence");
      fail(at, "expected a value, found an unknown @ directive");
    }
    if (isDigit(c) || c == '+' || c == '-' || c == '.') {
      auto& s = src();
      std::size_t const begin = s.pos;
      ++s.pos;
      while (more() && (isNameChar(peek()) || peek() == '.' ||
                        ((peek() == '+' || peek() == '-') && (s.text[s.pos - 1] | 0x20) == 'e')))
        ++s.pos;
      std::string_view const literal = std::string_view(s.text).substr(begin, s.pos - begin);
      if (!detail::canonicalNumber(literal, v.text)) fail(at, "malformed number \"" + std::string(literal) + "\"");
      v.kind = Kind::kNumber;
      expectDelimiter("number");
      return v;
    }
    if (isNameStart(c)) {
      std::string_view const word = readName();
      expectDelimiter("value");
      if (word == "true" || word == "false") v.kind = Kind::kBool;
      else if (word == "infinity") v.kind = Kind::kNumber;
      else v.kind = Kind::kString;
      v.text = word;
      return v;
    }
    fail(at, "expected a value, found " + found());
  }

  std::string readDoubleQuoted()
  {
    SourcePos const at = here();
    auto& s = src();
    ++s.pos;
    std::string out;
    for (;;) {
      if (!more() || peek() == '\n') fail(at, "unterminated string");
      char const c = s.text[s.pos++];
      if (c == '"') return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (!more()) fail(at, "unterminated string");
      char const e = s.text[s.pos++];
      switch (e) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case '"': out += '"'; break;
      case '\'': out += '\''; break;
      case '\\': out += '\\'; break;
      default:
        s.pos -= 2;
        fail(std::string("unknown escape sequence \\") + (e == '\n' ? std::string("<newline>") : std::string(1, e)) +
             " in string");
      }
    }
  }

  std::string readSingleQuoted()
  {
    SourcePos const at = here();
    auto& s = src();
    std::size_t const begin = ++s.pos;
    while (more() && peek() != '\'' && peek() != '\n') ++s.pos;
    if (peek() != '\'') fail(at, "unterminated string");
    std::string out = s.text.substr(begin, s.pos - begin);
    ++s.pos;
    return out;
  }

  struct NestingGuard {
    Parser& parser;
    explicit NestingGuard(Parser& p) : parser(p)
    {
      if (++parser.fNesting > kMaxNesting) parser.fail("tables and sequences nested too deeply");
    }
    ~NestingGuard() { --parser.fNesting; }
  };

  Value parseTable()
  {
    SourcePos const open = here();
    NestingGuard guard(*this);
    ++src().pos;
    Value v;
    v.kind = Kind::kTable;
    v.pos = open;
    Table& table = detail::Access::mutableTable(v.table);
    for (;;) {
      skipSpace();
      if (peek() == '}') {
        ++src().pos;
        return v;
      }
      if (!more()) fail("expected '}' to close the table opened at " + detail::describe(open) + ", found end of file");
      parseDefinition(table, false);
    }
  }

  Value parseSequence()
  {
    SourcePos const open = here();
    NestingGuard guard(*this);
    ++src().pos;
    Value v;
    v.kind = Kind::kSequence;
    v.pos = open;
    skipSpace();
    if (peek() == ']') {
      ++src().pos;
      return v;
    }
    for (;;) {
      skipSpace();
      if (peek() == '@' && lookingAt("@sequence::")) {
        SourcePos const at = here();
        src().pos += 11;
        Value const& spliced = resolve(at, "@sequence::");
        if (spliced.kind != Kind::kSequence) fail(at, "@sequence:: needs a sequence");
        charge(spliced, at);
        v.sequence.insert(v.sequence.end(), spliced.sequence.begin(), spliced.sequence.end());
      }
      else {
        if (!more()) fail("expected a value in the sequence opened at " + detail::describe(open) + ", found end of file");
        v.sequence.push_back(parseValue());
      }
      skipSpace();
      if (peek() == ',') {
        ++src().pos;
        continue;
      }
      if (peek() == ']') {
        ++src().pos;
        return v;
      }
      fail("expected ',' or ']' in the sequence opened at " + detail::describe(open) + ", found " + found());
    }
  }

  // ------------------------------------------------------------ definitions

  void parseDefinition(Table& target, bool topLevel)
  {
    SourcePos const at = here();
    if (peek() == '@' && lookingAt("@table::")) {
      src().pos += 8;
      Value const& spliced = resolve(at, "@table::");
      if (spliced.kind != Kind::kTable) fail(at, "@table:: needs a table");
      charge(spliced, at);
      // Copy first: the members may come from `target` itself.
      ParameterSet const members = spliced.table;
      if (auto const* t = detail::Access::table(members))
        for (auto const& [name, member] : t->members) {
          Value copy = member;
          copy.protection = Protection::kNone;
          copy.inProlog = topLevel && fInProlog;
          KeySegments segments;
          segments.push_back({name, 0});
          assignAt(at, target, segments, std::move(copy), AssignMode::kDefine);
        }
      return;
    }
    KeySegments segments;
    readQualifiedName(segments, topLevel ? "a name" : "a name or '}'");
    while (isBlank(peek())) ++src().pos;
    Protection protection = Protection::kNone;
    if (peek() == '@' && lookingAt("@protect_ignore")) {
      protection = Protection::kIgnore;
      src().pos += 15;
    }
    else if (peek() == '@' && lookingAt("@protect_error")) {
      protection = Protection::kError;
      src().pos += 14;
    }
    skipSpace();
    if (peek() != ':')
      fail("expected ':' after \"" + detail::joinKey(segments, segments.size()) + "\", found " + found());
    ++src().pos;
    bool erase = false;
    Value value = parseValue(&erase);
    if (erase && protection != Protection::kNone) fail(at, "@erase cannot be protected");
    value.protection = protection;
    value.inProlog = topLevel && fInProlog;
    assignAt(at, target, segments, std::move(value), erase ? AssignMode::kErase : AssignMode::kDefine);
  }

  // Places a definition, reporting structural errors and protection violations at `at`.
  void assignAt(SourcePos const& at, Table& target, KeySegments const& segments, Value value,
                AssignMode mode)
  {
    try {
      detail::assign(target, segments, std::move(value), mode, {}, parse_error);
    }
    catch (fhicl::exception const& e) {
      fail(at, trim(e.message()), e.categoryCode());
    }
  }

  ParameterSet run()
  {
    for (;;) {
      skipSpace();
      if (!more()) break;
      if (peek() == 'B' && lookingAt("BEGIN_PROLOG") && !isNameChar(peekAt(12))) {
        if (fInProlog) fail("BEGIN_PROLOG inside a prolog (missing END_PROLOG)");
        if (fSeenDefinition)
          fail("BEGIN_PROLOG after definitions outside a prolog (prologs must come first)");
        fPrologStart = here();
        fInProlog = true;
        src().pos += 12;
        continue;
      }
      if (peek() == 'E' && lookingAt("END_PROLOG") && !isNameChar(peekAt(10))) {
        if (!fInProlog) fail("END_PROLOG without BEGIN_PROLOG");
        fInProlog = false;
        src().pos += 10;
        continue;
      }
      if (peek() == '}') fail("unexpected '}' outside any table");
      fSeenDefinition = fSeenDefinition || !fInProlog;
      parseDefinition(fRoot, true);
    }
    if (fInProlog) fail(fPrologStart, "BEGIN_PROLOG without END_PROLOG");
    for (auto it = fRoot.members.begin(); it != fRoot.members.end();)
      it = it->second.inProlog ? fRoot.members.erase(it) : std::next(it);
    ParameterSet result;
    if (!fRoot.members.empty()) detail::Access::mutableTable(result) = std::move(fRoot);
    return result;
  }

  cet::filepath_maker& fMaker;
  std::vector<std::unique_ptr<Source>> fStack;
  std::vector<std::unique_ptr<Source>> fDone;
  Table fRoot;
  bool fInProlog{false};
  bool fSeenDefinition{false};  // outside a prolog
  SourcePos fPrologStart;
  int fNesting{0};
  std::uint64_t fReferencedValues{0};
};

} // namespace

ParameterSet parse_document(std::string const& text, std::string const& sourceName, cet::filepath_maker& maker)
{
  return Parser(maker).parseText(text, sourceName);
}

void make_ParameterSet(std::string const& config_string, ParameterSet& ps)
{
  cet::filepath_lookup_nonabsolute maker("FHICL_FILE_PATH");
  ps = parse_document(config_string, "<string>", maker);
}

void make_ParameterSet(std::string const& filename, cet::filepath_maker& maker, ParameterSet& ps)
{
  ps = Parser(maker).parseFile(filename);
}

ParameterSet ParameterSet::make(std::string const& config_string)
{
  ParameterSet ps;
  make_ParameterSet(config_string, ps);
  return ps;
}

ParameterSet ParameterSet::make(std::string const& filename, cet::filepath_maker& maker)
{
  ParameterSet ps;
  make_ParameterSet(filename, maker, ps);
  return ps;
}

} // namespace fhicl
