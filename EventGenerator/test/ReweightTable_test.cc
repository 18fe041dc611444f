// Reweight tables on planted interactions: one table of 68 entries per interaction (1 at the null
// knob and the formation zone), none for a negative Q², the associations telling whose table is
// whose, and the broken invariants that stop the job.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Simulation/GENIEReweightTable.h"
#include "TLorentzVector.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Core/PtrMaker.h"
#include "art/Framework/Principal/Event.h"
#include "art/Testing/TestJob.h"
#include "canvas/Persistency/Common/Assns.h"
#include "canvas/Persistency/Common/FindOneP.h"
#include "nusimdata/SimulationBase/GTruth.h"
#include "nusimdata/SimulationBase/MCTruth.h"

namespace rwtest {

// Per interaction: its Q² and which generator records it is associated with.
struct Planted {
  std::vector<double> q2;
  std::vector<std::vector<int>> records;
};
Planted& Current() {
  static Planted p;
  return p;
}

class PlantGenerator : public art::EDProducer {
public:
  explicit PlantGenerator(fhicl::ParameterSet const&) {
    produces<std::vector<simb::MCTruth>>();
    produces<std::vector<simb::GTruth>>();
    produces<art::Assns<simb::MCTruth, simb::GTruth>>();
  }
  void produce(art::Event& e) override {
    auto truths = std::make_unique<std::vector<simb::MCTruth>>();
    auto gtruths = std::make_unique<std::vector<simb::GTruth>>();
    auto assns = std::make_unique<art::Assns<simb::MCTruth, simb::GTruth>>();
    const art::PtrMaker<simb::MCTruth> tp(e, *this);
    const art::PtrMaker<simb::GTruth> gp(e, *this);
    for (size_t i = 0; i < Current().q2.size(); ++i) {
      simb::MCTruth t;
      t.SetOrigin(simb::kBeamNeutrino);
      simb::MCParticle nu(-1, 14, "primary", -1, 0, 0);
      nu.AddTrajectoryPoint(TLorentzVector(0, 0, 100, 0), TLorentzVector(0, 0, 2, 2));
      t.Add(nu);
      simb::MCParticle mu(0, 13, "primary", -1, 0.105, 1);
      mu.AddTrajectoryPoint(TLorentzVector(0, 0, 100, 0), TLorentzVector(0.3, 0, 1.4, 1.44));
      t.Add(mu);
      t.SetNeutrino(0, 1, 1001, 1000060120, 2112, 0, 0.94, 0.2, 0.3, Current().q2[i]);
      truths->push_back(t);
      simb::GTruth g;
      g.fgQ2 = Current().q2[i];
      g.fGint = 2;
      g.fGscatter = 1;
      g.fProbePDG = 14;
      g.fProbeP4 = TLorentzVector(0, 0, 2, 2);
      gtruths->push_back(g);
    }
    for (size_t i = 0; i < Current().records.size(); ++i)
      for (int r : Current().records[i]) assns->addSingle(tp(i), gp(r));
    e.put(std::move(truths));
    e.put(std::move(gtruths));
    e.put(std::move(assns));
  }
};

}  // namespace rwtest

DEFINE_ART_MODULE(rwtest::PlantGenerator)

namespace {

struct Result {
  std::vector<std::vector<double>> tables;  // Plus1Sigma of every knob per table
  std::vector<size_t> interactionOf;
};

Result Tables(const rwtest::Planted& planted) {
  rwtest::Current() = planted;
  art::test::TestJob job("process_name: R\nsource: { module_type: EmptyEvent maxEvents: 1 }\nphysics: { producers: { "
                         "generator: { module_type: PlantGenerator } rwgt: { module_type: MakeGENIEReweightTable "
                         "GeneratorLabel: generator } } p: [ generator, rwgt ] }\n");
  Result r;
  job.onEvent([&](art::Event const& e) {
    auto tables = e.getValidHandle<std::vector<rwgt::GENIEReweightTable>>("rwgt");
    art::FindOneP<simb::MCTruth> fo(tables, e, "rwgt");
    for (size_t i = 0; i < tables->size(); ++i) {
      const auto& t = (*tables)[i];
      EXPECT_EQ(t.NShifts(), 68u);
      std::vector<double> w;
      for (int k = 0; k < 68; ++k) w.push_back(t.Plus1Sigma(k));
      for (int k : {0, 50}) {
        EXPECT_EQ(t.Minus2Sigma(k), 1.0);
        EXPECT_EQ(t.Minus1Sigma(k), 1.0);
        EXPECT_EQ(t.Plus1Sigma(k), 1.0);
        EXPECT_EQ(t.Plus2Sigma(k), 1.0);
      }
      r.tables.push_back(w);
      r.interactionOf.push_back(fo.at(i).key());
    }
  });
  job.run();
  return r;
}

TEST(MakeGENIEReweightTable, OneTablePerInteractionWithNonNegativeQ2) {
  const Result r = Tables(rwtest::Planted{{0.3, -1.0, 0.5}, {{0}, {1}, {2}}});
  ASSERT_EQ(r.tables.size(), 2u);
  EXPECT_EQ(r.interactionOf, (std::vector<size_t>{0, 2}));
  // Some knob moves the weight of a quasi-elastic interaction.
  bool moved = false;
  for (int k = 1; k < 68; ++k) moved = moved || r.tables[0][k] != 1.0;
  EXPECT_TRUE(moved);
  EXPECT_TRUE(Tables(rwtest::Planted{}).tables.empty());
}

TEST(MakeGENIEReweightTable, MissingGeneratorProductStopsTheJob) {
  art::test::TestJob job("process_name: R\nsource: { module_type: EmptyEvent maxEvents: 1 }\nphysics: { producers: { "
                         "rwgt: { module_type: MakeGENIEReweightTable GeneratorLabel: nothere } } p: [ rwgt ] }\n");
  try {
    job.run();
    ADD_FAILURE() << "no exception";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("!mctruths.failedToGet()"), std::string::npos) << e.what();
  }
}

TEST(MakeGENIEReweightTable, BrokenGeneratorRecordsStopTheJobQuotingTheCondition) {
  const rwtest::Planted cases[] = {{{0.3}, {{}}}, {{0.3, 0.4}, {{0, 1}, {1}}}};
  for (const auto& c : cases) {
    try {
      Tables(c);
      ADD_FAILURE() << "no exception";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find("gtruths.size() == 1"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
