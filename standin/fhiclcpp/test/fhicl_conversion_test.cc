// Strict conversions: one table of (stored value, requested type) -> result or error code, and
// the texts of the errors (full key, where the value was defined).
#include "fhiclcpp/ParameterSet.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <sstream>

using fhicl::ParameterSet;

namespace {

template <class T>
std::string show(T const& x)
{
  std::ostringstream os;
  if constexpr (std::is_same_v<T, bool>) os << (x ? "true" : "false");
  else os << x;
  return os.str();
}
template <class T>
std::string show(std::vector<T> const& v)
{
  std::string out = "[";
  for (std::size_t i = 0; i < v.size(); ++i) out += (i ? "," : "") + show(v[i]);
  return out + "]";
}

template <class T>
std::function<std::string(ParameterSet const&)> reads()
{
  return [](ParameterSet const& ps) { return show(ps.get<T>("x")); };
}

struct ConversionCase {
  char const* name;
  char const* value;  // FHiCL text of x
  std::function<std::string(ParameterSet const&)> read;
  char const* expected;                   // shown result when no error
  std::optional<fhicl::error> code = {};  // expected error
};

std::ostream& operator<<(std::ostream& os, ConversionCase const& c) { return os << c.name; }

class Conversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(Conversion, IsStrict)
{
  auto const& c = GetParam();
  auto const ps = ParameterSet::make(std::string("x: ") + c.value);
  if (!c.code) {
    EXPECT_EQ(c.read(ps), c.expected);
    return;
  }
  try {
    c.read(ps);
    FAIL() << "no error, read " << c.read(ps);
  }
  catch (fhicl::exception const& e) {
    EXPECT_EQ(e.categoryCode(), *c.code) << e.what();
  }
}

// clang-format off
ConversionCase const kConversionCases[] = {
  {"int", "-42", reads<int>(), "-42"},
  {"int from an integral exponent", "1e3", reads<int>(), "1000"},
  {"int from a quoted number", "\"17\"", reads<int>(), "17"},
  {"int rejects a fraction", "2.5", reads<int>(), "", fhicl::type_mismatch},
  {"int rejects text", "abc", reads<int>(), "", fhicl::type_mismatch},
  {"int rejects a bool", "true", reads<int>(), "", fhicl::type_mismatch},
  {"int rejects nil", "@nil", reads<int>(), "", fhicl::type_mismatch},
  {"int rejects a sequence", "[1]", reads<int>(), "", fhicl::type_mismatch},
  {"int overflow", "3000000000", reads<int>(), "", fhicl::number_is_too_large},
  {"int overflow from an exponent", "1e10", reads<int>(), "", fhicl::number_is_too_large},
  {"int rejects infinity", "infinity", reads<int>(), "", fhicl::type_mismatch},
  {"unsigned", "4294967295", reads<unsigned>(), "4294967295"},
  {"unsigned rejects negatives", "-1", reads<unsigned>(), "", fhicl::type_mismatch},
  {"unsigned overflow", "4294967296", reads<unsigned>(), "", fhicl::number_is_too_large},
  {"long", "-9223372036854775808", reads<long>(), "-9223372036854775808"},
  {"long overflow", "9223372036854775808", reads<long>(), "", fhicl::number_is_too_large},
  {"unsigned long", "18446744073709551615", reads<unsigned long>(), "18446744073709551615"},
  {"unsigned long overflow", "18446744073709551616", reads<unsigned long>(), "", fhicl::number_is_too_large},
  {"hexadecimal", "0xff", reads<unsigned long>(), "255"},
  {"double from an integer", "5", reads<double>(), "5"},
  {"double with exponent", "-1.25e-2", reads<double>(), "-0.0125"},
  {"double infinity", "-infinity", reads<double>(), "-inf"},
  {"double overflow", "1e400", reads<double>(), "", fhicl::number_is_too_large},
  {"double underflow is zero", "1e-400", reads<double>(), "0"},
  {"double rejects text", "\"1.5x\"", reads<double>(), "", fhicl::type_mismatch},
  {"float", "0.5", reads<float>(), "0.5"},
  {"float overflow", "1e39", reads<float>(), "", fhicl::number_is_too_large},
  {"bool", "false", reads<bool>(), "false"},
  {"bool from a quoted word", "\"true\"", reads<bool>(), "true"},
  {"bool rejects numbers", "1", reads<bool>(), "", fhicl::type_mismatch},
  {"bool rejects other words", "yes", reads<bool>(), "", fhicl::type_mismatch},
  {"string from a number keeps the canonical text", "1.50", reads<std::string>(), "1.5"},
  {"string from a bool", "true", reads<std::string>(), "true"},
  {"string rejects a table", "{}", reads<std::string>(), "", fhicl::type_mismatch},
  {"string rejects nil", "@nil", reads<std::string>(), "", fhicl::type_mismatch},
  {"vector", "[1, 2, 3]", reads<std::vector<int>>(), "[1,2,3]"},
  {"empty vector", "[]", reads<std::vector<double>>(), "[]"},
  {"vector of bool", "[true, false]", reads<std::vector<bool>>(), "[true,false]"},
  {"vector rejects an atom", "5", reads<std::vector<int>>(), "", fhicl::type_mismatch},
  {"vector element mismatch", "[1, 2.5]", reads<std::vector<int>>(), "", fhicl::type_mismatch},
  {"nested vectors", "[[1], [], [2, 3]]", reads<std::vector<std::vector<int>>>(), "[[1],[],[2,3]]"},
  {"array of the wrong length", "[1, 2]", [](ParameterSet const& ps) { return show(ps.get<std::array<int, 3>>("x")[0]); }, "", fhicl::type_mismatch},
  {"pair", "[1, b]", [](ParameterSet const& ps) { auto p = ps.get<std::pair<int, std::string>>("x"); return show(p.first) + p.second; }, "1b"},
  {"table rejects an atom", "5", [](ParameterSet const& ps) { return ps.get<ParameterSet>("x").to_string(); }, "", fhicl::type_mismatch},
  {"vector of tables", "[{a: 1}, {}]", [](ParameterSet const& ps) { return show(ps.get<std::vector<ParameterSet>>("x").size()); }, "2"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Fhicl, Conversion, ::testing::ValuesIn(kConversionCases));

std::string errorText(std::function<void()> const& f)
{
  try {
    f();
  }
  catch (fhicl::exception const& e) {
    return e.what();
  }
  return "no error";
}

TEST(ConversionErrors, NameTheFullKeyAndWhereTheValueWasDefined)
{
  auto const ps = ParameterSet::make("physics: {\n  producers: {\n    calhit: { Seed: abc v: [1, x] }\n  }\n}\n");
  auto const calhit = ps.get<ParameterSet>("physics.producers.calhit");
  EXPECT_EQ(errorText([&] { calhit.get<int>("Seed"); }),
            "---- Type mismatch BEGIN\n"
            "  key \"physics.producers.calhit.Seed\" (defined at <string>:3:21): \"abc\" is not a valid int\n"
            "---- Type mismatch END\n");
  EXPECT_EQ(errorText([&] { calhit.get<int>("Missing"); }),
            "---- Can't find key BEGIN\n"
            "  can't find key \"physics.producers.calhit.Missing\"\n"
            "---- Can't find key END\n");
  EXPECT_NE(errorText([&] { calhit.get<std::vector<int>>("v"); }).find("key \"physics.producers.calhit.v[1]\""),
            std::string::npos);
  // A default is used only when the key is absent.
  EXPECT_EQ(calhit.get<int>("Missing", 7), 7);
  EXPECT_THROW(calhit.get<int>("Seed", 7), fhicl::exception);
  int untouched = 3;
  EXPECT_THROW(calhit.get_if_present("Seed", untouched), fhicl::exception);
  EXPECT_EQ(untouched, 3);
}

TEST(ParameterSetStorage, CopiesShareStorageAndIdsAreStable)
{
  auto const a = ParameterSet::make("b: 2 a: {x: 1.0}");
  auto const b = ParameterSet::make("a: {x: 1} b: 2.0");  // other order, other spelling
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.id(), b.id());
  EXPECT_EQ(a.to_string(), "a:{x:1} b:2");
  // SHA-1 of the canonical form, the same in every job.
  EXPECT_EQ(ParameterSet().id().to_string(), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(ParameterSet::make("a: 1").id().to_string(), fhicl::ParameterSetID::fromCanonicalString("a:1").to_string());
  EXPECT_TRUE(ParameterSet().is_empty());
  EXPECT_EQ(ParameterSet::make("t: {a: [1, {b: 2}]}").get_all_keys(),
            (std::vector<std::string>{"t", "t.a", "t.a[0]", "t.a[1]", "t.a[1].b"}));
}

} // namespace
