// The FHiCL language: one table of documents with the canonical form they must resolve to, or the
// error (code and text, with file:line:column) they must raise.
#include "fhiclcpp/ParameterSet.h"
#include "fhiclcpp/make_ParameterSet.h"

#include "cetlib/filepath_maker.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

namespace fs = std::filesystem;
using fhicl::ParameterSet;

namespace {

struct LanguageCase {
  char const* name;
  char const* text;
  char const* canonical;                  // expected to_string(), when no error is expected
  std::optional<fhicl::error> code = {};  // expected error code
  char const* message = "";               // text the error must contain
};

std::ostream& operator<<(std::ostream& os, LanguageCase const& c) { return os << c.name; }

class Language : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(Language, Resolves)
{
  auto const& c = GetParam();
  if (!c.code) {
    ParameterSet ps;
    ASSERT_NO_THROW(ps = ParameterSet::make(c.text)) << c.text;
    EXPECT_EQ(ps.to_string(), c.canonical);
    // The indented form is FHiCL that reads back to the same set.
    EXPECT_EQ(ParameterSet::make(ps.to_indented_string()), ps) << ps.to_indented_string();
    return;
  }
  try {
    ParameterSet::make(c.text);
    FAIL() << "no error for: " << c.text;
  }
  catch (fhicl::exception const& e) {
    EXPECT_EQ(e.categoryCode(), *c.code) << e.what();
    EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
  }
}

// clang-format off
LanguageCase const kLanguageCases[] = {
  {"atoms",
   R"(a: 1 b: -2.50 c: 1e3 d: 0x1F e: +5 f: 007 g: infinity h: -infinity i: true j: false k: @nil
      l: "q\"\n\t\\" m: 'single \n' n: bare_word o: .5 p: 1.5E-3 q: -0 r: 123456789012345678901234)",
   R"(a:1 b:-2.5 c:1000 d:31 e:5 f:7 g:infinity h:-infinity i:true j:false k:@nil l:"q\"\n\t\\" m:"single \\n" n:"bare_word" o:0.5 p:0.0015 q:0 r:123456789012345678901234)"},
  {"comments and layout", "# a comment\n  a: 1 // another\nb:2 # end\n\n//last", "a:1 b:2"},
  {"nested tables and sequences", "s: [[1, [2]], {a: []}, []] t: {u: {}} e: {}", "e:{} s:[[1,[2]],{a:[]},[]] t:{u:{}}"},
  {"last duplicate wins", "a: 1 a: 2 t: {x: 1 x: 3} t: {y: 1}", "a:2 t:{y:1}"},
  {"dotted override", "t: {a: {b: 1}} t.a.b: 5 t.a.c: 6 t.n.m: 7", "t:{a:{b:5 c:6} n:{m:7}}"},
  {"dotted name inside a table", "t: {a.b: 1 a.c: 2}", "t:{a:{b:1 c:2}}"},
  {"indexed override", "s: [{c: 1}, {c: 2}, {c: 3}] s[2].c: x s[0]: 9", R"(s:[9,{c:2},{c:"x"}])"},
  {"local copies the value at the reference", "a: {b: [1, 2]} c: @local::a.b d: @local::a.b[1] a.b: 7",
   "a:{b:7} c:[1,2] d:2"},
  {"local of a table is independent", "a: {x: 1} b: @local::a b.x: 2", "a:{x:1} b:{x:2}"},
  {"table splices members, later wins", "base: {x: 1 y: 2} t: {y: 0 @table::base z: 3} u: {@table::base y: 9}",
   "base:{x:1 y:2} t:{x:1 y:2 z:3} u:{x:1 y:9}"},
  {"sequence splices elements", "s: [1, 2] t: [0, @sequence::s, 3, @sequence::s]", "s:[1,2] t:[0,1,2,3,1,2]"},
  {"prolog names are dropped", "BEGIN_PROLOG p: {x: 1} q: 2 END_PROLOG a: @local::p b: @local::q",
   "a:{x:1} b:2"},
  {"prolog name redefined outside the prolog stays", "BEGIN_PROLOG q: 2 END_PROLOG q: 3", "q:3"},
  {"prolog refers to prolog", "BEGIN_PROLOG a: 1 b: [@local::a] END_PROLOG c: @local::b", "c:[1]"},
  {"several prologs", "BEGIN_PROLOG a: 1 END_PROLOG BEGIN_PROLOG b: @local::a END_PROLOG c: @local::b", "c:1"},
  {"table splice at top level", "BEGIN_PROLOG common: {process_name: P} END_PROLOG @table::common",
   R"(process_name:"P")"},
  {"erase", "a: 1 b: {c: 1 d: 2} a: @erase b.c: @erase z: @erase y.w: @erase", "b:{d:2}"},
  {"protect_ignore keeps the first value", "a @protect_ignore: 1 a: 2 t @protect_ignore: {x: 1} t.x: 5 a: @erase",
   "a:1 t:{x:1}"},
  {"brackets need no blank after them", "t: {a: [1]}u: [{}]v: 2", "t:{a:[1]} u:[{}] v:2"},
  {"CRLF line ends", "a: 1\r\nb: \"x\"\r\n#include_not_at_start\r\n", R"(a:1 b:"x")"},
  {"references inside sequences of tables", "BEGIN_PROLOG one: {k: 1} END_PROLOG s: [@local::one, {@table::one j: 2}]",
   "s:[{k:1},{j:2 k:1}]"},
  {"module configuration", R"(process_name: Reco
physics: { producers: { calhit: { module_type: CalHit Seed: 3 } } p1: [calhit] trigger_paths: [p1] }
physics.producers.calhit.Seed: 5)",
   R"(physics:{p1:["calhit"] producers:{calhit:{Seed:5 module_type:"CalHit"}} trigger_paths:["p1"]} process_name:"Reco")"},

  // Errors: code, and the file:line:column with what was expected.
  {"unclosed sequence", "a: 1\nb: [1, 2", "", fhicl::parse_error,
   "<string>:2:9: expected ',' or ']' in the sequence opened at <string>:2:4, found end of file"},
  {"missing colon", "a 5", "", fhicl::parse_error, "<string>:1:3: expected ':' after \"a\", found '5'"},
  {"unterminated string", "a: \"abc\nb: 1", "", fhicl::parse_error, "<string>:1:4: unterminated string"},
  {"unknown escape", R"(a: "x\q")", "", fhicl::parse_error, "<string>:1:6: unknown escape sequence \\q"},
  {"malformed number", "a: 5x", "", fhicl::parse_error, "<string>:1:4: malformed number \"5x\""},
  {"junk after a value", "a: \"x\"y", "", fhicl::parse_error, "<string>:1:7: unexpected 'y' after string"},
  {"trailing comma", "s: [1,]", "", fhicl::parse_error, "<string>:1:7: expected a value, found ']'"},
  {"missing comma", "s: [1 2]", "", fhicl::parse_error, "<string>:1:7: expected ',' or ']'"},
  {"unclosed table", "t: {\n a: 1\n", "", fhicl::parse_error,
   "<string>:3:1: expected '}' to close the table opened at <string>:1:4"},
  {"stray brace", "a: 1 }", "", fhicl::parse_error, "<string>:1:6: unexpected '}' outside any table"},
  {"name expected", "a: 1 3: 4", "", fhicl::parse_error, "<string>:1:6: expected a name, found '3'"},
  {"unknown reference", "a: 1\nb: @local::a.c", "", fhicl::cant_find,
   "<string>:2:4: can't find \"a.c\" referenced by @local::"},
  {"table splice of an atom", "a: 1 t: {@table::a}", "", fhicl::parse_error, "<string>:1:10: @table:: needs a table"},
  {"table splice as a value", "a: {} b: @table::a", "", fhicl::parse_error,
   "<string>:1:10: @table:: can only splice members into a table"},
  {"sequence splice of a table", "a: {} s: [@sequence::a]", "", fhicl::parse_error,
   "<string>:1:11: @sequence:: needs a sequence"},
  {"erase in a sequence", "s: [@erase]", "", fhicl::parse_error, "<string>:1:5: @erase can only be the value of a definition"},
  {"override into an atom", "a: 1\na.b: 2", "", fhicl::parse_error, "<string>:2:1: \"a\" is not a table"},
  {"index into a table", "a: {b: 1}\na.b[0]: 1", "", fhicl::parse_error, "<string>:2:1: \"a.b\" is not a sequence"},
  {"index out of range", "s: [1]\ns[3]: 1", "", fhicl::parse_error,
   "<string>:2:1: index 3 is out of range for \"s\" (1 elements)"},
  {"protect_error", "a @protect_error: 1\na: 2", "", fhicl::protection_violation,
   "<string>:2:1: \"a\" is protected with @protect_error (defined at <string>:1:19)"},
  {"protect_error reaches nested keys", "t @protect_error: {x: 1}\nt.x: 2", "", fhicl::protection_violation,
   "<string>:2:1: \"t\" is protected"},
  {"unterminated prolog", "BEGIN_PROLOG\na: 1", "", fhicl::parse_error, "<string>:1:1: BEGIN_PROLOG without END_PROLOG"},
  {"end prolog without begin", "a: 1\nEND_PROLOG", "", fhicl::parse_error, "<string>:2:1: END_PROLOG without BEGIN_PROLOG"},
  {"prolog after definitions", "a: 1\nBEGIN_PROLOG\nb: 2\nEND_PROLOG", "", fhicl::parse_error,
   "<string>:2:1: BEGIN_PROLOG after definitions outside a prolog"},
  {"nested prolog", "BEGIN_PROLOG\nBEGIN_PROLOG", "", fhicl::parse_error, "<string>:2:1: BEGIN_PROLOG inside a prolog"},
  {"unknown directive", "a: @foo", "", fhicl::parse_error, "<string>:1:4: expected a value, found an unknown @ directive"},
  {"missing include", "a: 1\n#include \"no_such_file.fcl\"", "", fhicl::parse_error,
   "<string>:2:1: can't find include file \"no_such_file.fcl\""},
  {"malformed include", "#include no_quotes.fcl", "", fhicl::parse_error,
   "<string>:1:10: malformed #include: expected a double-quoted file name"},
  {"include without a blank", "#include\"x.fcl\"", "", fhicl::parse_error,
   "<string>:1:1: malformed #include: expected #include \"file\""},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Fhicl, Language, ::testing::ValuesIn(kLanguageCases));

TEST(FhiclLanguage, DeepNestingIsAnErrorNotACrash)
{
  std::string text = "a: " + std::string(5000, '[') + std::string(5000, ']');
  try {
    ParameterSet::make(text);
    FAIL();
  }
  catch (fhicl::exception const& e) {
    EXPECT_NE(std::string(e.what()).find("nested too deeply"), std::string::npos);
  }
}

TEST(FhiclLanguage, ExponentialReferencesAreAnErrorNotAHang)
{
  // Each table holds the previous one twice: 2^60 values when printed, a few lines of text.
  for (char const* kind : {"{x: @local::t%d y: @local::t%d}", "[@sequence::t%d, @sequence::t%d]"}) {
    std::string text = kind[0] == '{' ? "t0: {a: 1}\n" : "t0: [1]\n";
    for (int i = 1; i <= 60; ++i) {
      char line[128];
      std::snprintf(line, sizeof line, kind, i - 1, i - 1);
      text += "t" + std::to_string(i) + ": " + line + "\n";
    }
    try {
      ParameterSet::make(text);
      FAIL() << kind;
    }
    catch (fhicl::exception const& e) {
      EXPECT_NE(std::string(e.what()).find("references expand the configuration beyond"), std::string::npos)
        << e.what();
    }
  }
}

// ---------------------------------------------------------------- includes

// Writes files into a fresh directory and points FHICL_FILE_PATH at it.
class Includes : public ::testing::Test {
protected:
  void SetUp() override
  {
    fDir = fs::temp_directory_path() / ("fhicl_includes_" + std::to_string(::getpid()));
    fs::create_directories(fDir / "sub");
    fOldPath = std::getenv("FHICL_FILE_PATH") ? std::getenv("FHICL_FILE_PATH") : "";
    ::setenv("FHICL_FILE_PATH", (fDir.string() + ":" + (fDir / "sub").string()).c_str(), 1);
  }
  void TearDown() override
  {
    ::setenv("FHICL_FILE_PATH", fOldPath.c_str(), 1);
    fs::remove_all(fDir);
  }
  void write(std::string const& name, std::string const& text) { std::ofstream(fDir / name) << text; }
  ParameterSet load(std::string const& name)
  {
    cet::filepath_lookup maker("FHICL_FILE_PATH");
    ParameterSet ps;
    fhicl::make_ParameterSet(name, maker, ps);
    return ps;
  }
  std::string errorOf(std::string const& name)
  {
    try {
      load(name);
    }
    catch (fhicl::exception const& e) {
      return e.what();
    }
    return "no error";
  }
  fs::path fDir;
  std::string fOldPath;
};

TEST_F(Includes, AreFoundOnTheSearchPathAndSpliceText)
{
  write("sub/services.fcl", "BEGIN_PROLOG\nstd_services: { message: {} }\nEND_PROLOG\n");
  write("sub/inner.fcl", "x: 1\n");
  write("job.fcl",
        "#include \"services.fcl\"\nservices: @local::std_services\nt: {\n#include \"inner.fcl\"\n y: 2 }\n");
  auto const ps = load("job.fcl");
  EXPECT_EQ(ps.to_string(), "services:{message:{}} t:{x:1 y:2}");
  EXPECT_EQ(ps.get_src_info("t.y"), (fDir / "job.fcl").string() + ":5:5");
  EXPECT_EQ(ps.get_src_info("t.x"), (fDir / "sub/inner.fcl").string() + ":1:4");
}

TEST_F(Includes, ErrorsNameTheIncludedFileAndTheIncludingLine)
{
  write("bad.fcl", "a: 1\nb: 5x\n");
  write("job.fcl", "x: 1\n#include \"bad.fcl\"\n");
  std::string const what = errorOf("job.fcl");
  EXPECT_NE(what.find((fDir / "bad.fcl").string() + ":2:4: malformed number \"5x\""), std::string::npos) << what;
  EXPECT_NE(what.find("(included from " + (fDir / "job.fcl").string() + ":2)"), std::string::npos) << what;
}

TEST_F(Includes, AConstructLeftOpenByAnIncludeIsReportedWithBothFiles)
{
  // Inclusion is textual, so the sequence may go on after the #include line; here it never ends.
  write("open.fcl", "b: [\n");
  write("job.fcl", "#include \"open.fcl\"\n");
  std::string const what = errorOf("job.fcl");
  EXPECT_NE(what.find((fDir / "job.fcl").string() + ":2:1: expected a value in the sequence opened at " +
                      (fDir / "open.fcl").string() + ":1:4, found end of file"),
            std::string::npos)
    << what;
}

TEST_F(Includes, MissingIncludeNamesTheFileAndTheLine)
{
  write("job.fcl", "x: 1\n\n#include \"absent.fcl\"\n");
  std::string const what = errorOf("job.fcl");
  EXPECT_NE(what.find((fDir / "job.fcl").string() + ":3:1: can't find include file \"absent.fcl\""), std::string::npos)
    << what;
}

TEST_F(Includes, CyclesAreErrors)
{
  write("a.fcl", "#include \"b.fcl\"\n");
  write("b.fcl", "#include \"a.fcl\"\n");
  std::string const what = errorOf("a.fcl");
  EXPECT_NE(what.find("#include cycle: " + (fDir / "a.fcl").string() + " -> " + (fDir / "b.fcl").string() + " -> "),
            std::string::npos)
    << what;
}

TEST_F(Includes, TheSameFileMayBeIncludedTwice)
{
  write("one.fcl", "n: 1\n");
  write("job.fcl", "a: {\n#include \"one.fcl\"\n}\nb: {\n#include \"one.fcl\"\n}\n");
  EXPECT_EQ(load("job.fcl").to_string(), "a:{n:1} b:{n:1}");
}

TEST_F(Includes, IncludeMustStartTheLine)
{
  write("one.fcl", "n: 1\n");
  write("job.fcl", "a: 2  #include \"one.fcl\"\n");
  EXPECT_EQ(load("job.fcl").to_string(), "a:2");
}

} // namespace
