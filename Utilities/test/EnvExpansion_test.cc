#include "Utilities/func/EnvExpansion.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace {

class EnvExpansionTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    setenv("ONYX_EE_DIR", "/data/lib", 1);
    setenv("ONYX_EE_A1", "x", 1);
    setenv("ONYX_EE_NESTED", "$ONYX_EE_DIR", 1);
    setenv("ONYX_EE_EMPTY", "", 1);
    unsetenv("ONYX_EE_UNSET");
  }
};

TEST_F(EnvExpansionTest, ExpandsNamesAndNothingElse)
{
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
    {"", ""},
    {"/plain/path/", "/plain/path/"},
    {"$ONYX_EE_DIR/", "/data/lib/"},
    {"${ONYX_EE_DIR}/", "/data/lib/"},
    {"${ONYX_EE_A1}y", "xy"},
    {"$ONYX_EE_A1.txt", "x.txt"},        // a name ends at the first character outside the set
    {"a$ONYX_EE_A1$ONYX_EE_A1", "axx"},
    {"$ONYX_EE_EMPTY/lib", "/lib"},       // set but empty is the user's choice
    {"$ONYX_EE_NESTED", "$ONYX_EE_DIR"},  // values are not expanded again
    {"cost $5", "cost $5"},               // a name cannot start with a digit
    {"end$", "end$"},
    {"$/x", "$/x"},
    {"${ONYX_EE_DIR", "${ONYX_EE_DIR"},   // unterminated brace stays literal
    {"${}", "${}"},
    {"${ONYX_EE_DIR x}", "${ONYX_EE_DIR x}"},
    {"~/lib/$(whoami)/`id`/*", "~/lib/$(whoami)/`id`/*"},
  };
  for (const auto& c : cases) EXPECT_EQ(util::EnvExpansion(c.in), c.out) << c.in;
}

TEST_F(EnvExpansionTest, UnsetVariableIsAConfigurationError)
{
  for (const char* in : {"$ONYX_EE_UNSET/lib/", "${ONYX_EE_UNSET}/lib/"}) {
    try {
      util::EnvExpansion(in);
      ADD_FAILURE() << in;
    } catch (const cet::exception& e) {
      EXPECT_EQ(e.category(), "Configuration");
      EXPECT_NE(std::string(e.what()).find("ONYX_EE_UNSET"), std::string::npos);
      EXPECT_NE(std::string(e.what()).find(in), std::string::npos);
    }
  }
}

}  // namespace
