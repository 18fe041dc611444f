// Services: handles, on-demand construction, cycles, the standalone registry, and the
// random-number service's per-module engines.

#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Services/Optional/RandomNumberGenerator.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "art/Framework/Services/Registry/ServiceMacros.h"
#include "art/Testing/TestJob.h"

#include "CLHEP/Random/JamesRandom.h"
#include "CLHEP/Random/RandFlat.h"
#include "CLHEP/Random/Random.h"

#include <gtest/gtest.h>

namespace arttest {
  class Unconfigured {
  public:
    explicit Unconfigured(fhicl::ParameterSet const&) {}
  };
  /// Needs Leaf in its constructor (built on demand).
  class Leaf {
  public:
    explicit Leaf(fhicl::ParameterSet const& ps) : value(ps.get<int>("value")) { order().push_back("Leaf"); }
    int value;
    static std::vector<std::string>& order()
    {
      static std::vector<std::string> o;
      return o;
    }
  };
  class Trunk {
  public:
    explicit Trunk(fhicl::ParameterSet const&) : leafValue(art::ServiceHandle<Leaf>()->value)
    {
      Leaf::order().push_back("Trunk");
    }
    int leafValue;
  };
  class CycleA;
  class CycleB;
  class CycleA {
  public:
    explicit CycleA(fhicl::ParameterSet const&);
  };
  class CycleB {
  public:
    explicit CycleB(fhicl::ParameterSet const&) { art::ServiceHandle<CycleA>(); }
  };
  /// Draws from the current module's engine on its behalf.
  class Drawer {
  public:
    explicit Drawer(fhicl::ParameterSet const&) {}
    double draw() const { return CLHEP::RandFlat::shoot(&art::ServiceHandle<art::RandomNumberGenerator>()->getEngine()); }
  };
} // namespace arttest

DECLARE_ART_SERVICE(arttest::Unconfigured, LEGACY)
DECLARE_ART_SERVICE(arttest::Leaf, LEGACY)
DECLARE_ART_SERVICE(arttest::Trunk, LEGACY)
DECLARE_ART_SERVICE(arttest::CycleA, LEGACY)
DECLARE_ART_SERVICE(arttest::CycleB, LEGACY)
DECLARE_ART_SERVICE(arttest::Drawer, LEGACY)
DEFINE_ART_SERVICE(arttest::Leaf)
DEFINE_ART_SERVICE(arttest::Trunk)
DEFINE_ART_SERVICE(arttest::CycleA)
DEFINE_ART_SERVICE(arttest::CycleB)
DEFINE_ART_SERVICE(arttest::Drawer)

arttest::CycleA::CycleA(fhicl::ParameterSet const&) { art::ServiceHandle<CycleB>(); }

namespace arttest {
  /// Makes its engine in the constructor and records draws of its own and through Drawer.
  class RandomUser : public art::EDProducer {
  public:
    explicit RandomUser(fhicl::ParameterSet const& ps)
      : fEngine(createEngine(ps.get<long>("seed"), ps.get<std::string>("kind", "HepJamesRandom")))
    {}
    void produce(art::Event&) override
    {
      draws()[moduleDescription().moduleLabel()].push_back(CLHEP::RandFlat::shoot(&fEngine));
      viaService()[moduleDescription().moduleLabel()].push_back(art::ServiceHandle<Drawer>()->draw());
      if (lateEngine())
        createEngine(1);
    }
    static std::map<std::string, std::vector<double>>& draws()
    {
      static std::map<std::string, std::vector<double>> d;
      return d;
    }
    static std::map<std::string, std::vector<double>>& viaService()
    {
      static std::map<std::string, std::vector<double>> d;
      return d;
    }
    static bool& lateEngine()
    {
      static bool b = false;
      return b;
    }

  private:
    CLHEP::HepRandomEngine& fEngine;
  };
} // namespace arttest

DEFINE_ART_MODULE(arttest::RandomUser)

TEST(Services, UnconfiguredServiceThrowsACatchableException)
{
  art::ServiceRegistry reg;
  try {
    art::ServiceHandle<arttest::Unconfigured> h;
    ADD_FAILURE();
  }
  catch (art::Exception const& e) {
    EXPECT_EQ(e.categoryCode(), art::errors::ServiceNotFound);
    EXPECT_NE(std::string(e.what()).find("arttest::Unconfigured"), std::string::npos);
  }
}

TEST(Services, StandaloneRegistryServesAddedServices)
{
  {
    art::ServiceRegistry reg;
    auto& leaf = reg.add(std::make_unique<arttest::Leaf>(fhicl::ParameterSet::make("value: 4")));
    EXPECT_EQ(art::ServiceHandle<arttest::Leaf>().get(), &leaf);
    EXPECT_EQ(art::ServiceHandle<arttest::Leaf const>()->value, 4);
  }
  // The slot is cleared with the registry.
  EXPECT_THROW(art::ServiceHandle<arttest::Leaf>(), art::Exception);
}

TEST(Services, DependenciesAreBuiltOnDemandAndCyclesRefused)
{
  arttest::Leaf::order().clear();
  art::test::TestJob job("process_name: T services: { Trunk: {} Leaf: { value: 9 } }");
  job.run();
  EXPECT_EQ(arttest::Leaf::order(), (std::vector<std::string>{"Leaf", "Trunk"}));

  art::test::TestJob cycle("process_name: T services: { CycleA: {} CycleB: {} }");
  try {
    cycle.run();
    ADD_FAILURE();
  }
  catch (art::Exception const& e) {
    EXPECT_EQ(e.categoryCode(), art::errors::Configuration);
    EXPECT_NE(std::string(e.what()).find("cycle"), std::string::npos) << e.what();
  }
}

TEST(RandomNumbers, EnginesPerModuleSeededAsConfigured)
{
  arttest::RandomUser::draws().clear();
  arttest::RandomUser::viaService().clear();
  art::test::TestJob job(R"(process_name: T services: { Drawer: {} }
    physics: { producers: { a: { module_type: RandomUser seed: 5 } b: { module_type: RandomUser seed: 5 }
                            c: { module_type: RandomUser seed: 6 } }
               t: [a, b, c] })");
  for (art::EventNumber_t e = 1; e <= 3; ++e)
    job.addEvent({1, 1, e});
  job.run();
  auto& d = arttest::RandomUser::draws();
  EXPECT_EQ(d["a"], d["b"]); // equal seeds, equal draws
  EXPECT_NE(d["a"], d["c"]);
  auto& v = arttest::RandomUser::viaService();
  // The service drew from the engine of the module on whose behalf it was called: a's second
  // draw continues a's own sequence.
  CLHEP::HepJamesRandom ref(5);
  std::vector<double> expected;
  for (int i = 0; i < 6; ++i)
    expected.push_back(CLHEP::RandFlat::shoot(&ref));
  EXPECT_EQ(d["a"], (std::vector<double>{expected[0], expected[2], expected[4]}));
  EXPECT_EQ(v["a"], (std::vector<double>{expected[1], expected[3], expected[5]}));
}

TEST(RandomNumbers, G4EngineSeedsTheStaticEngineAndLateCreationFails)
{
  art::test::TestJob job(R"(process_name: T services: { Drawer: {} } physics: { producers: { g: { module_type: RandomUser seed: 77 kind: G4Engine } } t: [g] })");
  job.run();
  CLHEP::HepRandomEngine* const stat = CLHEP::HepRandom::getTheEngine();
  EXPECT_EQ(stat->getSeed(), 77);

  art::test::TestJob bad(R"(process_name: T services: { Drawer: {} } physics: { producers: { g: { module_type: RandomUser seed: 1 } } t: [g] })");
  bad.addEvent({1, 1, 1});
  arttest::RandomUser::lateEngine() = true;
  EXPECT_THROW(bad.run(), art::Exception);
  arttest::RandomUser::lateEngine() = false;

  art::test::TestJob unknown(R"(process_name: T physics: { producers: { g: { module_type: RandomUser seed: 1 kind: Nope } } t: [g] })");
  EXPECT_THROW(unknown.run(), art::Exception);
}
