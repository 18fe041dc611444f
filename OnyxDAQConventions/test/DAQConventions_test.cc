#include "OnyxDAQConventions/CellUniqueId.h"
#include "OnyxDAQConventions/DAQConventions.h"
#include "OnyxDAQConventions/OfflineChan.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <unordered_set>

using onyxdaq::cnv::DetInfo;

TEST(DetInfo, NamesAndIdsRoundTripForRealDetectorsOnly)
{
  const std::map<int, std::string> expected{{-1, "Unknown"}, {0, "Unknown"}, {1, "NearDet"},
                                            {2, "FarDet"},   {3, "ROZI"},    {4, "NDSBTest"},
                                            {5, "TestBeam"}, {6, "Unknown"}, {7, "MOSSDAQ"},
                                            {8, "Unknown"}};
  for (const auto& [id, name] : expected) {
    SCOPED_TRACE(id);
    EXPECT_EQ(DetInfo::GetName(id), name);
    const bool real = name != "Unknown";
    EXPECT_EQ(DetInfo::DetIdOk(id), real);
    if (real) {
      EXPECT_EQ(DetInfo::GetId(name), id);
      EXPECT_TRUE(DetInfo::DetNameOk(name));
    }
  }
}

TEST(DetInfo, NameLookupIsExact)
{
  for (const char* text : {"Unknown", "fardet", "FARDET", " FarDet", "FarDet ", "", "FarDet'; --"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(DetInfo::GetId(text), 0);
    EXPECT_FALSE(DetInfo::DetNameOk(text));
  }
}

TEST(OfflineChan, ValidityChannelAndOrdering)
{
  EXPECT_EQ(geo::OfflineChan(3, 999).ToDBValidityChan(), 3999);
  const geo::OfflineChan a = geo::OfflineChan::FromDBValidityChan(12345);
  EXPECT_EQ(a.Plane(), 12);
  EXPECT_EQ(a.Cell(), 345);
  const geo::OfflineChan neg = geo::OfflineChan::FromDBValidityChan(-1);
  EXPECT_EQ(neg.Plane(), 0);
  EXPECT_EQ(neg.Cell(), 65535);
  EXPECT_LT(geo::OfflineChan(1, 500), geo::OfflineChan(2, 0));
  EXPECT_FALSE(geo::OfflineChan(2, 0) < geo::OfflineChan(1, 500));
  EXPECT_EQ(geo::OfflineChan(4, 4), geo::OfflineChan(4, 4));
  EXPECT_EQ(std::hash<geo::OfflineChan>{}(geo::OfflineChan(4, 4)), std::size_t(4004));
  std::unordered_set<geo::OfflineChan> set{{4, 4}, {4, 4}, {4, 5}};
  EXPECT_EQ(set.size(), 2u);
  std::ostringstream os;
  os << geo::OfflineChan(5, 7);
  EXPECT_EQ(os.str(), "Plane 5 Cell 7");
  EXPECT_EQ(geo::OfflineChan().ToDBValidityChan(), 0);
}

TEST(CellUniqueId, NumbersFromNames)
{
  struct Case {
    const char* name;
    std::vector<int> numbers;
  };
  const Case cases[] = {
      {"vPlane_12", {12}},
      {"v_abc_7", {0, 7}},
      {"noUnderscore", {}},
      {"/top_1/a_2/b_3", {1, 2, 3}},
      {"x_1234567890123456789", {std::atoi("123456789012345")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> numbers;
    geo::GetNodeNumbers(c.name, numbers);
    EXPECT_EQ(numbers, c.numbers);
  }
}

TEST(CellUniqueId, LastSixNumbersAreBase1000Digits)
{
  EXPECT_EQ(geo::PathToUniqueId("/w_1/d_2/p_3/m_4/c_5"), 0u);
  EXPECT_EQ(geo::PathToUniqueId("/w_1/d_2/p_3/m_4/c_5/x_6"), 1002003004005006ull);
  EXPECT_EQ(geo::PathToUniqueId("/top_9/w_1/d_2/p_3/m_4/c_5/x_6"), 1002003004005006ull);
  EXPECT_EQ(geo::IdsToUniqueId({0, 0, 0, 0, 1, 999}), 1999u);

  struct Node {
    const char* name;
    const char* GetName() const { return name; }
  };
  const Node nodes[] = {{"top_1"}, {"a_2"}, {"b_3"}, {"c_4"}, {"d_5"}, {"e_6"}, {"f_7"}};
  std::vector<const Node*> chain;
  for (const Node& n : nodes) chain.push_back(&n);
  EXPECT_EQ(geo::NodesToUniqueId(chain, 5), 1002003004005006ull);
  EXPECT_EQ(geo::NodesToUniqueId(chain, 6), 2003004005006007ull);
  EXPECT_EQ(geo::NodesToUniqueId(chain, 4), 0u);
}
