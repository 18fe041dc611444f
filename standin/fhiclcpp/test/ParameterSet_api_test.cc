// Every accessor and conversion of fhicl::ParameterSet compiles and does what callers expect.
#include "fhiclcpp/ParameterSet.h"

#include <gtest/gtest.h>

#include <array>
#include <tuple>

using fhicl::ParameterSet;

namespace {
ParameterSet parse(std::string const& text) { return ParameterSet::make(text); }
} // namespace

TEST(ParameterSetApi, ReadsEveryType)
{
  auto const ps = parse(R"(
    b: true  i: -3  u: 7  l: 1234567890123  d: 2.5  s: "text"  w: word
    v: [1, 2, 3]  vv: [[1, 2], [3]]  vs: [a, "b c"]  arr: [1.5, 2.5]  pr: [1, x]  tup: [1, 2.5, "z"]
    t: { x: 1 y: { z: [ {k: 1}, {k: 2} ] } }
  )");
  EXPECT_TRUE(ps.get<bool>("b"));
  EXPECT_EQ(ps.get<int>("i"), -3);
  EXPECT_EQ(ps.get<unsigned>("u"), 7u);
  EXPECT_EQ(ps.get<long>("l"), 1234567890123L);
  EXPECT_EQ(ps.get<unsigned long>("u"), 7ul);
  EXPECT_DOUBLE_EQ(ps.get<double>("d"), 2.5);
  EXPECT_FLOAT_EQ(ps.get<float>("i"), -3.f);
  EXPECT_EQ(ps.get<std::string>("s"), "text");
  EXPECT_EQ(ps.get<std::string>("w"), "word");
  EXPECT_EQ(ps.get<std::vector<int>>("v"), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(ps.get<std::vector<std::vector<int>>>("vv"), (std::vector<std::vector<int>>{{1, 2}, {3}}));
  EXPECT_EQ(ps.get<std::vector<std::string>>("vs"), (std::vector<std::string>{"a", "b c"}));
  EXPECT_EQ((ps.get<std::array<double, 2>>("arr")), (std::array<double, 2>{1.5, 2.5}));
  EXPECT_EQ((ps.get<std::pair<int, std::string>>("pr")), (std::pair<int, std::string>{1, "x"}));
  EXPECT_EQ((ps.get<std::tuple<int, double, std::string>>("tup")), (std::tuple<int, double, std::string>{1, 2.5, "z"}));
  EXPECT_EQ(ps.get<int>("t.y.z[1].k"), 2);
  auto const inner = ps.get<std::vector<ParameterSet>>("t.y.z");
  ASSERT_EQ(inner.size(), 2u);
  EXPECT_EQ(inner[0].get<int>("k"), 1);
  EXPECT_EQ(ps.get<ParameterSet>("t").get<int>("x"), 1);
  EXPECT_EQ(ps.get<int>("missing", 42), 42);
  EXPECT_TRUE(ps.get_if_present<int>("i").has_value());
  int x = 9;
  EXPECT_FALSE(ps.get_if_present("nothere", x));
  EXPECT_EQ(x, 9);
  EXPECT_TRUE(ps.is_key_to_table("t.y"));
  EXPECT_TRUE(ps.is_key_to_sequence("t.y.z"));
  EXPECT_EQ(ps.get_pset_names(), std::vector<std::string>{"t"});
}

TEST(ParameterSetApi, PutIsCopyOnWrite)
{
  ParameterSet a = parse("x: 1 t: { y: 2 }");
  ParameterSet b = a;
  b.put("module_label", std::string("calhit"));
  b.put("c", "literal");
  b.put_or_replace("t.y", 3);
  b.put("v", std::vector<double>{1.5, 2});
  EXPECT_FALSE(a.has_key("module_label"));
  EXPECT_EQ(a.get<int>("t.y"), 2);
  EXPECT_EQ(b.get<int>("t.y"), 3);
  EXPECT_EQ(b.get<std::string>("c"), "literal");
  EXPECT_THROW(b.put("x", 5), fhicl::exception);
  EXPECT_THROW(b.put("not-a-name", 5), fhicl::exception);
  EXPECT_THROW(b.put("t.9", 5), fhicl::exception);
  EXPECT_THROW(b.put("x.y", 5), fhicl::exception) << "x is an atom";
  EXPECT_NE(a, b);
  EXPECT_NE(a.id(), b.id());
  b.put_or_replace("t.y", 2);
  b.erase("module_label");
  b.erase("c");
  b.erase("v");
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.id(), b.id());
  EXPECT_EQ(a.id().to_string().size(), 40u);
}
