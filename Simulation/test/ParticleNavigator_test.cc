// Particle navigator: insertion and primaries, history, eve policies and the process-wide
// calculator, cuts, shifted copies, print.
#include <gtest/gtest.h>

#include <sstream>

#include "Simulation/ParticleNavigator.h"
#include "cetlib_except/exception.h"

namespace {

sim::Particle* Make(int id, int mother, const char* process, double energy = 1.0)
{
  auto* p = new sim::Particle(id, 11, process, mother, 0.000511, 1);
  p->AddTrajectoryPoint(TLorentzVector(0, 0, id, 0), TLorentzVector(0, 0, energy, energy));
  return p;
}

/// 1 primary; 2 from 1 by "compt"; 5 from 2 by "eIoni"; 6 from 5 by "phot"; 7 from 1 by
/// "protonInelastic"; 9 from 4 (not held) by "hadElastic".
class Family : public testing::Test {
protected:
  void SetUp() override
  {
    for (auto [id, mother, process] : std::initializer_list<std::tuple<int, int, const char*>>{
           {1, 0, "primary"}, {2, 1, "compt"}, {5, 2, "eIoni"}, {6, 5, "phot"}, {7, 1, "protonInelastic"},
           {9, 4, "hadElastic"}})
      nav.insert(Make(id, mother, process, id * 0.1));
  }
  std::string Category(int id) const
  {
    try {
      nav.EveId(id);
    }
    catch (const cet::exception& e) {
      return e.category();
    }
    return "none";
  }
  sim::ParticleNavigator nav;
};

std::vector<int> Ids(const sim::ParticleHistory& h)
{
  std::vector<int> ids;
  for (const sim::Particle* p : h) ids.push_back(p->TrackId());
  return ids;
}

}  // namespace

TEST_F(Family, PrimariesAndHistories)
{
  EXPECT_EQ(nav.size(), 6u);
  EXPECT_EQ(nav.NumberOfPrimaries(), 1);
  EXPECT_TRUE(nav.IsPrimary(1));
  EXPECT_FALSE(nav.IsPrimary(2));
  EXPECT_EQ(nav.Primary(0)->TrackId(), 1);
  struct Case {
    int id;
    std::vector<int> history;
  };
  for (const Case& c : {Case{5, {1, 2, 5}}, Case{6, {1, 2, 5, 6}}, Case{1, {1}}, Case{9, {9}}, Case{3, {}}}) {
    const sim::ParticleHistory h(&nav, c.id);
    EXPECT_EQ(Ids(h), c.history) << c.id;
    EXPECT_EQ(h.EndParticleID(), c.id);
    EXPECT_EQ(h.ParticleNavigator(), &nav);
  }
  EXPECT_EQ(nav.TrackId(2), 5);
  EXPECT_EQ(nav.Particle(5)->TrackId(), 9);
  EXPECT_EQ(nav[7]->Process(), "protonInelastic");
  EXPECT_THROW(nav[3], cet::exception);
}

TEST_F(Family, InsertingAHeldIdThrowsAndKeepsTheFirst)
{
  std::unique_ptr<sim::Particle> again(Make(2, 1, "eBrem"));
  try {
    nav.insert(again.get());
    FAIL();
  }
  catch (const cet::exception& e) {
    EXPECT_EQ(e.category(), "ParticleNavigator");
    EXPECT_EQ(e.message(), "sim::ParticleNavigator::insert - ERROR - track ID=2 is already in the list");
  }
  EXPECT_EQ(nav[2]->Process(), "compt");
  EXPECT_EQ(nav.size(), 6u);
}

TEST_F(Family, EvePolicies)
{
  struct Case {
    int id;
    int baseEve, emEve;
  };
  const Case cases[] = {{5, 1, 1}, {6, 1, 1}, {7, 1, 7}, {9, 9, 9}, {1, 1, 1}, {2, 1, 1}};
  sim::ParticleNavigator::AdoptEveIdCalculator(new sim::EveIdCalculator);
  for (const Case& c : cases) EXPECT_EQ(nav.EveId(c.id), c.baseEve) << c.id;
  EXPECT_EQ(Category(3), "EveIdCalculator");
  sim::ParticleNavigator::AdoptEveIdCalculator(new sim::EmEveIdCalculator);
  for (const Case& c : cases) EXPECT_EQ(nav.EveId(c.id), c.emEve) << c.id;
  EXPECT_EQ(nav.EveId(3), 0);
}

TEST_F(Family, DestroyingAnyNavigatorDropsTheAdoptedCalculator)
{
  sim::ParticleNavigator::AdoptEveIdCalculator(new sim::EmEveIdCalculator);
  EXPECT_EQ(nav.EveId(7), 7);
  { sim::ParticleNavigator copy(nav); }  // copying (and destroying the copy) clears the calculator
  EXPECT_EQ(nav.EveId(7), 1);            // the base policy again
  sim::ParticleNavigator::AdoptEveIdCalculator(new sim::EmEveIdCalculator);
  EXPECT_EQ(nav.EveId(7), 7);
  sim::ParticleNavigator other;
  other = nav;
  EXPECT_EQ(other.size(), nav.size());
  EXPECT_EQ(nav.EveId(7), 1);
}

TEST_F(Family, CachePerNavigator)
{
  sim::ParticleNavigator::AdoptEveIdCalculator(new sim::EveIdCalculator);
  EXPECT_EQ(nav.EveId(9), 9);
  // A second navigator where 9's mother is held: the lookup rebinds and recomputes.
  sim::ParticleNavigator second;
  second.insert(Make(4, 0, "primary"));
  second.insert(Make(9, 4, "hadElastic"));
  sim::ParticleNavigator::AdoptEveIdCalculator(new sim::EveIdCalculator);
  EXPECT_EQ(second.EveId(9), 4);
  EXPECT_EQ(nav.EveId(9), 9);
}

TEST_F(Family, CutAndErase)
{
  nav.Cut(0.55);  // energies are id * 0.1
  std::vector<int> left;
  for (const auto& [id, p] : nav) left.push_back(id);
  EXPECT_EQ(left, (std::vector<int>{6, 7, 9}));
  EXPECT_EQ(nav.NumberOfPrimaries(), 1);
  EXPECT_EQ(nav.Primary(0), nullptr);  // the primary was cut
  EXPECT_EQ(nav.erase(3), 0u);
  EXPECT_EQ(nav.erase(6), 1u);
  EXPECT_EQ(nav.size(), 2u);
}

TEST_F(Family, ShiftedCopyMovesEveryLink)
{
  nav[1]->AddDaughter(2);
  nav[1]->AddDaughter(7);
  const sim::ParticleNavigator shifted = 100 + nav;
  ASSERT_EQ(shifted.size(), nav.size());
  EXPECT_TRUE(shifted.IsPrimary(101));
  EXPECT_EQ(shifted[101]->Mother(), 0);    // a primary keeps its mother
  EXPECT_EQ(shifted[105]->Mother(), 102);  // secondaries follow the shift
  EXPECT_EQ(shifted[101]->Daughter(1), 107);
  EXPECT_EQ(shifted[105]->StatusCode(), -1);
  EXPECT_DOUBLE_EQ(shifted[105]->E(), 0.5);
  // The shifted navigator's history works as the original's.
  EXPECT_EQ(Ids(sim::ParticleHistory(&shifted, 106)), (std::vector<int>{101, 102, 105, 106}));
}

TEST(ParticleNavigator, PrintText)
{
  sim::ParticleNavigator nav;
  std::ostringstream empty;
  empty << nav;
  EXPECT_EQ(empty.str(), "#: < ID, particle >\n");
  for (int id = 1; id <= 10; ++id) nav.insert(Make(id, id - 1, id == 1 ? "primary" : "eBrem"));
  std::ostringstream o;
  o << nav;
  std::istringstream lines(o.str());
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, " #: < ID, particle >");
  std::getline(lines, line);
  std::ostringstream first;
  first << " 0: <1," << *nav[1] << ">";
  EXPECT_EQ(line, first.str());
  std::ostringstream h;
  h << sim::ParticleHistory(&nav, 2);
  std::ostringstream expected;
  expected << "#: < ID, particle >\n0: " << *nav[1] << "\n1: " << *nav[2] << "\n";
  EXPECT_EQ(h.str(), expected.str());
}

TEST(ParticleNavigator, FromVectorAndSelfAssignment)
{
  std::vector<sim::Particle> parts;
  parts.emplace_back(3, 13, "primary", 0, 0.105, 1);
  parts.emplace_back(1, 13, "muIoni", 3, 0.105, 1);
  sim::ParticleNavigator nav(parts);
  EXPECT_EQ(nav.TrackId(0), 1);
  EXPECT_EQ(nav.NumberOfPrimaries(), 1);
  sim::ParticleNavigator& same = nav;
  nav = same;
  EXPECT_EQ(nav.size(), 2u);
}
