// Time order and time windows of raw digits: stable order of equal times, the gap rule at its
// bound, windows dropped by the hit minimum, an empty list.
#include <gtest/gtest.h>

#include <vector>

#include "Utilities/TimeSlice.h"

namespace {

struct Digits {
  std::vector<rawdata::RawDigit> store;
  std::vector<art::Ptr<rawdata::RawDigit>> ptrs;
  explicit Digits(const std::vector<int>& tdcs)
  {
    for (int t : tdcs) {
      store.emplace_back();
      store.back().SetTDC(t);
    }
    for (std::size_t i = 0; i < store.size(); ++i) ptrs.emplace_back(art::ProductID(), &store[i], i);
  }
};

TEST(TimeSlice, SortIsStableByTDC)
{
  Digits d({30, 10, 30, 20, 10});
  util::TimeSort(d.ptrs);
  std::vector<std::size_t> keys;
  for (const auto& p : d.ptrs) keys.push_back(p.key());
  EXPECT_EQ(keys, (std::vector<std::size_t>{1, 4, 3, 0, 2}));
}

TEST(TimeSlice, GapLongerThanTicksClosesAWindow)
{
  using Windows = std::vector<std::pair<unsigned, unsigned>>;
  struct Case {
    std::vector<int> tdcs;
    int ticks;
    unsigned nhit;
    Windows expected;
  };
  const std::vector<Case> cases = {
    {{0, 5, 10, 16, 100, 101}, 5, 1, {{0, 2}, {3, 3}, {4, 5}}},  // a gap of exactly 5 keeps the window
    {{0, 5, 10, 16, 100, 101}, 5, 2, {{0, 2}, {4, 5}}},          // the single digit is dropped
    {{0, 5, 10, 16, 100, 101}, 100, 7, {}},
    {{0, 1000}, 0, 1, {{0, 0}, {1, 1}}},
    {{}, 5, 0, {}},
  };
  for (const Case& c : cases) {
    Digits d(c.tdcs);
    Windows out = {{99, 99}};  // appended to
    const unsigned n = util::TimeSlice(d.ptrs, c.ticks, c.nhit, 0, 0, out);
    Windows expected = {{99, 99}};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(out, expected) << c.tdcs.size() << " digits, ticks " << c.ticks << ", nhit " << c.nhit;
    EXPECT_EQ(n, c.expected.size());
  }
}

}  // namespace
