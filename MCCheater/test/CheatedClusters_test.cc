// The cheated-cluster id rule (the track id is the id's thousands, rounded down), the hit
// membership keys and the slice-interaction pairing by efficiency.
#include <gtest/gtest.h>

#include "MCCheater/CheatedClusters.h"
#include "MCCheater/FaveIdsByEfficiency.h"
#include "MCCheater/HitMembership.h"

TEST(CheatedClusters, TrackIDIsTheThousandsRoundedDown)
{
  struct Case {
    int clusterID, trackID;
  };
  for (const Case& c : {Case{5001, 5}, Case{5002, 5}, Case{5000, 5}, Case{5999, 5}, Case{4999, 4}, Case{0, 0},
                        Case{999, 0}, Case{-1, -1}, Case{-1000, -1}, Case{-1001, -2}})
    EXPECT_EQ(cheat::TrackIDOfCluster(c.clusterID), c.trackID) << c.clusterID;
}

TEST(CheatedClusters, ShowerCodes)
{
  for (int pdg : {11, -11, 22, 111}) EXPECT_TRUE(cheat::IsShowerPDG(pdg)) << pdg;
  for (int pdg : {13, -13, 211, 2212, 2112, 0}) EXPECT_FALSE(cheat::IsShowerPDG(pdg)) << pdg;
}

TEST(HitMembership, KeysPerProduct)
{
  const art::ProductID a(11), b(12), c(13);
  const auto ptr = [](art::ProductID id, std::size_t key) { return art::Ptr<rb::CellHit>(id, key, nullptr); };
  art::PtrVector<rb::CellHit> refs;
  for (const auto& p : {ptr(a, 0), ptr(a, 7), ptr(b, 3), ptr(a, 100000)}) refs.push_back(p);
  const cheat::HitMembership m(refs);
  struct Case {
    art::ProductID id;
    std::size_t key;
    bool in;
  };
  for (const Case& k : {Case{a, 0, true}, Case{a, 7, true}, Case{a, 100000, true}, Case{b, 3, true}, Case{a, 3, false},
                        Case{b, 7, false}, Case{a, 100001, false}, Case{b, 4, false}, Case{c, 0, false}})
    EXPECT_EQ(m.Contains(ptr(k.id, k.key)), k.in) << k.id.value() << "/" << k.key;
  EXPECT_FALSE(cheat::HitMembership(art::PtrVector<rb::CellHit>()).Contains(ptr(a, 0)));
}

TEST(FaveIdsByEfficiency, MutualBestByEfficiency)
{
  const auto cell = [](double eff, bool null = false) {
    cheat::NeutrinoEffPur e;
    if (!null) e.neutrinoInt = art::Ptr<simb::MCTruth>(art::ProductID(4), 0, nullptr);
    e.efficiency = eff;
    e.purity = 1 - eff;  // a purity rule would choose differently
    return e;
  };
  const std::vector<cheat::NeutrinoWithIndex> two(2);
  struct Case {
    const char* name;
    std::vector<std::vector<cheat::NeutrinoEffPur>> table;
    std::vector<int> fave;
  };
  const Case cases[] = {
    {"each slice its own", {{cell(0.9), cell(0.1)}, {cell(0.2), cell(0.8)}}, {0, 1}},
    // Both slices prefer interaction 0, which ranks slice 1 best; slice 0 gets nothing.
    {"no second choice", {{cell(0.3), cell(0.2)}, {cell(0.7), cell(0)}}, {-1, 0}},
    {"null reference skipped", {{cell(0.9, true), cell(0.1)}}, {1}},
    {"tie goes to the lower index", {{cell(0.5), cell(0.5)}}, {0}},
    {"zero efficiency never wins", {{cell(0), cell(0)}}, {-1}},
  };
  for (const Case& c : cases) EXPECT_EQ(cheat::getFaveIdsByEfficiency(two, c.table), c.fave) << c.name;
  EXPECT_EQ(cheat::getFaveIdsByEfficiency({}, std::vector<std::vector<cheat::NeutrinoEffPur>>(2)),
            std::vector<int>({-1, -1}));
}
