// cet::exception printed form, chaining and derived-type streaming; cet::search_path lookups.
#include "cetlib/filepath_maker.h"
#include "cetlib/getenv.h"
#include "cetlib/maybe_ref.h"
#include "cetlib/search_path.h"
#include "cetlib_except/coded_exception.h"
#include "cetlib_except/exception.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>

namespace fs = std::filesystem;

namespace {

enum class Fault { kFirst = 3, kSecond = 7 };
std::string faultName(Fault f) { return f == Fault::kFirst ? "First" : "Second"; }
using FaultException = cet::coded_exception<Fault, faultName>;

class Derived : public cet::exception {
public:
  Derived() : cet::exception("Derived") {}
  int fExtra{5};
};

TEST(CetException, PrintedFormIndentsEveryMessageLine)
{
  cet::exception e("BackTracker");
  e << "first line\n" << "value " << 42 << std::endl << "no newline";
  EXPECT_EQ(std::string(e.what()),
            "---- BackTracker BEGIN\n"
            "  first line\n"
            "  value 42\n"
            "  no newline\n"
            "---- BackTracker END\n");
  EXPECT_EQ(cet::exception("Empty").explain_self(), "---- Empty BEGIN\n---- Empty END\n");
}

TEST(CetException, CauseIsNestedAndKeptInHistory)
{
  cet::exception const inner("FileNotOpen", "can't open x.root\n");
  cet::exception const outer("Configuration", "module calhit failed", inner);
  EXPECT_EQ(std::string(outer.what()),
            "---- Configuration BEGIN\n"
            "  ---- FileNotOpen BEGIN\n"
            "    can't open x.root\n"
            "  ---- FileNotOpen END\n"
            "  module calhit failed\n"
            "---- Configuration END\n");
  EXPECT_EQ(outer.category(), "Configuration");
  EXPECT_EQ(outer.root_cause(), "FileNotOpen");
  EXPECT_EQ(outer.history(), (cet::exception::CategoryList{"Configuration", "FileNotOpen"}));
  cet::exception const copy = outer;  // copies keep everything
  EXPECT_EQ(std::string(copy.what()), std::string(outer.what()));
}

TEST(CetException, StreamingKeepsTheDerivedType)
{
  try {
    throw Derived() << "text " << std::setw(3) << 7;
  }
  catch (Derived const& d) {
    EXPECT_EQ(d.fExtra, 5);
    EXPECT_EQ(d.message(), "text   7");
    return;
  }
  FAIL() << "the thrown exception lost its type";
}

TEST(CetException, CodedExceptionCarriesItsCode)
{
  FaultException const e(Fault::kSecond, "msg");
  EXPECT_EQ(e.category(), "Second");
  EXPECT_EQ(e.categoryCode(), Fault::kSecond);
  EXPECT_EQ(e.returnCode(), 7);
  EXPECT_THROW(throw FaultException(Fault::kFirst) << "x", FaultException);
}

TEST(MaybeRef, IsValidOnlyWithAReferent)
{
  int x = 3;
  cet::maybe_ref<int> r;
  EXPECT_FALSE(r.isValid());
  EXPECT_THROW(r.ref(), cet::exception);
  r.reseat(x);
  EXPECT_EQ(&r.ref(), &x);
}

// Two directories with files, and an environment variable naming them.
class SearchPath : public ::testing::Test {
protected:
  void SetUp() override
  {
    fRoot = fs::temp_directory_path() / ("cet_search_" + std::to_string(::getpid()));
    fs::create_directories(fRoot / "a");
    fs::create_directories(fRoot / "b/sub");
    std::ofstream(fRoot / "a/both.txt") << "a";
    std::ofstream(fRoot / "b/both.txt") << "b";
    std::ofstream(fRoot / "b/sub/deep.txt") << "d";
    fList = (fRoot / "a").string() + "::" + (fRoot / "b").string() + ":";
    ::setenv("CET_TEST_PATH", fList.c_str(), 1);
    ::unsetenv("CET_TEST_UNSET");
  }
  void TearDown() override { fs::remove_all(fRoot); }
  fs::path fRoot;
  std::string fList;
};

TEST_F(SearchPath, EdgeCases)
{
  cet::search_path const fromEnv("CET_TEST_PATH");
  cet::search_path const fromList(fList);
  for (auto const* sp : {&fromEnv, &fromList}) {
    ASSERT_EQ(sp->size(), 2u);  // empty entries dropped
    EXPECT_EQ(sp->find_file("both.txt"), (fRoot / "a/both.txt").string()) << "first directory wins";
    EXPECT_EQ(sp->find_file("sub/deep.txt"), (fRoot / "b/sub/deep.txt").string());
    EXPECT_THROW(sp->find_file("absent.txt"), cet::exception);
    EXPECT_THROW(sp->find_file(""), cet::exception);
    std::string result = "unchanged";
    EXPECT_FALSE(sp->find_file("absent.txt", result));
    EXPECT_FALSE(sp->find_file("", result));
    EXPECT_FALSE(sp->find_file("sub", result)) << "directories are not files";
    EXPECT_EQ(result, "unchanged");
    std::string const absolute = (fRoot / "b/both.txt").string();
    EXPECT_EQ(sp->find_file(absolute), absolute) << "an existing absolute name is returned as is";
    EXPECT_FALSE(sp->find_file((fRoot / "nothing").string(), result));
  }
  EXPECT_EQ(fromEnv.showenv(), "CET_TEST_PATH");
  cet::search_path const unset("CET_TEST_UNSET");
  EXPECT_TRUE(unset.empty());
  std::string result;
  EXPECT_FALSE(unset.find_file("both.txt", result));
  try {
    fromEnv.find_file("absent.txt");
  }
  catch (cet::exception const& e) {
    EXPECT_EQ(e.category(), "search_path");
    EXPECT_NE(e.message().find("\"absent.txt\""), std::string::npos);
    EXPECT_NE(e.message().find("CET_TEST_PATH"), std::string::npos);
  }
}

TEST_F(SearchPath, FilepathMakers)
{
  cet::filepath_lookup_after1 after1("CET_TEST_PATH");
  EXPECT_EQ(after1("both.txt"), "both.txt");
  EXPECT_EQ(after1("both.txt"), (fRoot / "a/both.txt").string());
  cet::filepath_lookup_nonabsolute nonabs("CET_TEST_PATH");
  EXPECT_EQ(nonabs("/x/y.fcl"), "/x/y.fcl");
  EXPECT_THROW(nonabs("absent.txt"), cet::exception);
}

TEST(GetEnv, ThrowsWhenUnset)
{
  ::setenv("CET_TEST_VALUE", "v", 1);
  EXPECT_EQ(cet::getenv("CET_TEST_VALUE"), "v");
  ::unsetenv("CET_TEST_VALUE");
  EXPECT_THROW(cet::getenv("CET_TEST_VALUE"), cet::exception);
}

} // namespace
