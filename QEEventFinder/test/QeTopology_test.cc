// The topology by which the validation and the training tree sort a slice's tracks.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QEEventFinder/func/QeTruth.h"

namespace {

TEST(QeTopology, ByTrackCountAndViews)
{
  std::vector<rb::Track> store;
  store.reserve(4);
  store.emplace_back(art::PtrVector<rb::CellHit>(), TVector3(0, 0, 0), TVector3(0, 0, 1));  // 3-D
  store.emplace_back(art::PtrVector<rb::CellHit>(), geo::kX, 0, 0, 0, 1);                    // 2-D
  store.emplace_back(art::PtrVector<rb::CellHit>(), geo::kY, 0, 0, 0, 1);                    // 2-D
  store.emplace_back(art::PtrVector<rb::CellHit>(), TVector3(0, 0, 0), TVector3(0, 1, 0));  // 3-D
  auto ptr = [&](std::size_t i) { return art::Ptr<rb::Track>(art::ProductID(3), &store[i], i); };
  struct Case {
    const char* what;
    std::vector<std::size_t> tracks;
    int topology;
  };
  const std::vector<Case> cases = {
    {"no track", {}, 0},
    {"one 3-D track", {0}, 1},
    {"one 2-D track", {1}, 0},
    {"two 2-D tracks", {1, 2}, 0},
    {"a 2-D and a 3-D track", {1, 3}, 2},
    {"two 3-D tracks", {0, 3}, 2},
    {"three tracks", {0, 1, 3}, 0},
  };
  for (const Case& c : cases) {
    std::vector<art::Ptr<rb::Track>> t;
    for (const std::size_t i : c.tracks) t.push_back(ptr(i));
    EXPECT_EQ(qeef::QeTopology(t), c.topology) << c.what;
  }
}

}  // namespace
