#include "Metadata/MetadataManager.h"

#include <gtest/gtest.h>

#include "cetlib_except/exception.h"

namespace {

using Entries = std::vector<std::vector<std::string>>;

TEST(MetadataManager, EntriesReplaceTheMapAndBadEntriesLeaveItUnchanged) {
  auto& m = meta::MetadataManager::getInstance();
  EXPECT_EQ(&m, &meta::MetadataManager::getInstance());
  m.SetEntries({{"online.stream", "0"}, {"onyx.special", "none"}});
  auto copy = m.GetMetadata();
  copy["x"] = "y";  // a copy: the held map is untouched
  EXPECT_EQ(m.GetMetadata().size(), 2u);
  EXPECT_EQ(m.GetMetadata().at("online.stream"), "0");

  const struct {
    Entries entries;
    const char* message;
  } bad[] = {
      {{{"a", "1"}, {"a", "2"}}, "key \"a\" is given twice"},
      {{{"a", "1"}, {"b"}}, "Entries[1] has 1 strings"},
  };
  for (const auto& c : bad) {
    try {
      m.SetEntries(c.entries);
      ADD_FAILURE() << c.message;
    } catch (const cet::exception& e) {
      EXPECT_EQ(e.category(), "MetadataService");
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    EXPECT_EQ(m.GetMetadata().size(), 2u);
  }
  m.Clear();
  EXPECT_TRUE(m.GetMetadata().empty());
}

}  // namespace
