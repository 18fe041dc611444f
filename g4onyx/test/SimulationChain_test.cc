// Generation and transport in one job on the tiny far geometry: the truth invariants readers rely
// on, truth slimming (what it keeps and what it drops), reweight tables and the occupied-spill
// filter downstream.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Simulation/FLSHitList.h"
#include "Simulation/GENIEReweightTable.h"
#include "Simulation/Particle.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Core/PtrMaker.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Testing/TestJob.h"
#include "canvas/Persistency/Common/Assns.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "canvas/Persistency/Common/FindOneP.h"
#include "nusimdata/SimulationBase/GTruth.h"
#include "nusimdata/SimulationBase/MCFlux.h"
#include "nusimdata/SimulationBase/MCTruth.h"

namespace simtest {

/// One truth collection of two single-particle interactions, each with its flux and generator
/// record (marked 0 and 1 in fntype and fGint): a neutrino, which leaves nothing in the detector,
/// then a muon aimed at cells 32 (x) and 33 (y).
class TwoInteractions : public art::EDProducer {
public:
  explicit TwoInteractions(fhicl::ParameterSet const& p) : art::EDProducer(p) {
    produces<std::vector<simb::MCTruth>>();
    produces<std::vector<simb::MCFlux>>();
    produces<std::vector<simb::GTruth>>();
    produces<art::Assns<simb::MCTruth, simb::MCFlux>>();
    produces<art::Assns<simb::MCTruth, simb::GTruth>>();
  }
  void produce(art::Event& evt) override {
    auto truths = std::make_unique<std::vector<simb::MCTruth>>();
    auto fluxes = std::make_unique<std::vector<simb::MCFlux>>(2);
    auto gtruths = std::make_unique<std::vector<simb::GTruth>>(2);
    auto tf = std::make_unique<art::Assns<simb::MCTruth, simb::MCFlux>>();
    auto tg = std::make_unique<art::Assns<simb::MCTruth, simb::GTruth>>();
    const art::PtrMaker<simb::MCTruth> truthPtr(evt, *this);
    const art::PtrMaker<simb::MCFlux> fluxPtr(evt, *this);
    const art::PtrMaker<simb::GTruth> gtruthPtr(evt, *this);
    for (int i = 0; i < 2; ++i) {
      simb::MCTruth t;
      t.SetOrigin(simb::kSingleParticle);
      simb::MCParticle part(0, i == 0 ? 14 : 13, "primary", -1, i == 0 ? 0.0 : 0.10566, 1);
      const double p = 1.0, m = part.Mass();
      part.AddTrajectoryPoint(TLorentzVector(1.985, 5.955, -50, 100), TLorentzVector(0, 0, p, std::sqrt(p * p + m * m)));
      t.Add(part);
      truths->push_back(t);
      (*fluxes)[i].fntype = i;
      (*gtruths)[i].fGint = i;
      tf->addSingle(truthPtr(i), fluxPtr(i));
      tg->addSingle(truthPtr(i), gtruthPtr(i));
    }
    evt.put(std::move(truths));
    evt.put(std::move(fluxes));
    evt.put(std::move(gtruths));
    evt.put(std::move(tf));
    evt.put(std::move(tg));
  }
};

}  // namespace simtest

DEFINE_ART_MODULE(simtest::TwoInteractions)

namespace {

const std::string kTiny =
    "Geometry: { GDML: \"Geometry/gdml/far-tiny16.gdml\" ForceUseFCLOnly: false StoreTempGeo: \"/tmp\" "
    "fd: { FiducialVolumeXHi: 50 FiducialVolumeXLo: 50 FiducialVolumeYHi: 50 FiducialVolumeYLo: 50 "
    "FiducialVolumeZHi: 200 FiducialVolumeZLo: 100 BigBoxUsed: true BigBoxRange: 100 } "
    "nd: { FiducialVolumeXHi: 40 FiducialVolumeXLo: 40 FiducialVolumeYHi: 40 FiducialVolumeYLo: 40 "
    "FiducialVolumeZHi: 300 FiducialVolumeZLo: 50 BigBoxUsed: true BigBoxRange: 100 } "
    "rozi: { FiducialVolumeXHi: 20 FiducialVolumeXLo: 20 FiducialVolumeYHi: 20 FiducialVolumeYLo: 20 "
    "FiducialVolumeZHi: 50 FiducialVolumeZLo: 20 BigBoxUsed: false BigBoxRange: 0 } }";

const std::string kGenerator =
    "generator: { module_type: GENIEGen TopVolume: \"vDetEnclosure\" BeamDirection: [0, 0, 1] RandomSeed: 4 "
    "PassEmptySpills: false EventsPerSpill: 3 GenFlavors: [14] FluxType: \"mono\" MonoEnergy: 2.0 "
    "GlobalTimeOffset: 1000 }";

const std::string kGeant =
    "geantgen: { module_type: G4Gen Seed: 9 G4AlgPSet: { G4EnergyThreshold: 0.001 ManyParticles: false "
    "SparseTrajectories: false G4CheckRockVeto: false SlimSimParticles: false GenModuleLabel: \"generator\" "
    "G4MacroPath: \"g4onyx/g4onyx.mac\" BirksConstant: 8.6 PerformFLSHitListSuppression: false "
    "RecordFirstBrem: false RecordFirstPair: false StoreTrajectoriesOutsideBigBox: false } }";

TEST(SimulationChain, TruthInvariantsSlimmingTablesAndFilter) {
  art::test::TestJob job("process_name: S\nsource: { module_type: EmptyEvent maxEvents: 3 }\nservices: { "
                         "RandomNumberGenerator: {} " + kTiny + " }\nphysics: { producers: { " + kGenerator + " " +
                         kGeant + " slim: { module_type: TruthSlim TruthLabel: generator GeantLabel: geantgen } "
                         "rwgt: { module_type: MakeGENIEReweightTable GeneratorLabel: generator } } "
                         "filters: { busy: { module_type: OccupiedSpillFilter GenLabel: generator G4GenLabel: geantgen "
                         "DAQLabel: daq CheckG4Gen: true CheckDAQ: false } } "
                         "p: [ generator, geantgen, slim, rwgt, busy ] }\n");
  int events = 0;
  job.onEvent([&](art::Event const& e) {
    ++events;
    auto truths = e.getValidHandle<std::vector<simb::MCTruth>>("generator");
    ASSERT_EQ(truths->size(), 3u);
    auto parts = e.getValidHandle<std::vector<sim::Particle>>("geantgen");
    auto lists = e.getValidHandle<std::vector<sim::FLSHitList>>("geantgen");
    EXPECT_EQ(lists->size(), 3u);
    art::FindOneP<simb::MCTruth> fo(parts, e, "geantgen");
    std::map<int, size_t> interactionOf;
    std::set<size_t> touched;
    for (size_t i = 0; i < parts->size(); ++i) {
      const art::Ptr<simb::MCTruth> p = fo.at(i);
      ASSERT_TRUE(p.isNonnull()) << "particle " << i << " has no interaction";
      interactionOf[(*parts)[i].TrackId()] = p.key();
      touched.insert(p.key());
    }
    EXPECT_EQ(interactionOf.size(), parts->size()) << "track ids are not unique";
    for (const sim::Particle& p : *parts)
      if (p.Mother() != 0) {
        ASSERT_TRUE(interactionOf.count(p.Mother())) << "mother " << p.Mother() << " not stored";
        EXPECT_EQ(interactionOf[p.Mother()], interactionOf[p.TrackId()]);
      }
    for (const auto& l : *lists)
      for (const auto& h : l.fHits) {
        EXPECT_TRUE(h.GetTrackID() == -999 || interactionOf.count(h.GetTrackID())) << h.GetTrackID();
        EXPECT_GE(h.GetEntryT(), 1000);  // times start at the interaction's
      }
    // Slimming keeps the interactions that left a stored particle.
    auto slim = e.getValidHandle<std::vector<simb::MCTruth>>("slim");
    EXPECT_EQ(slim->size(), touched.size());
    // One table per interaction, 68 entries, 1 at the null knob and the formation zone.
    auto tables = e.getValidHandle<std::vector<rwgt::GENIEReweightTable>>("rwgt");
    ASSERT_EQ(tables->size(), 3u);
    for (const auto& t : *tables) {
      ASSERT_EQ(t.NShifts(), 68u);
      for (int k : {0, 50}) {
        EXPECT_EQ(t.Minus2Sigma(k), 1.0);
        EXPECT_EQ(t.Minus1Sigma(k), 1.0);
        EXPECT_EQ(t.Plus1Sigma(k), 1.0);
        EXPECT_EQ(t.Plus2Sigma(k), 1.0);
      }
    }
    auto tassn = e.getValidHandle<art::Assns<rwgt::GENIEReweightTable, simb::MCTruth>>("rwgt");
    EXPECT_EQ(tassn->size(), 3u);
  });
  job.run();
  EXPECT_EQ(events, 3);  // every spill holds interactions with deposits: the filter passes them
}

// An interaction that left no stored particle is dropped with its flux and generator records;
// the kept one keeps its own, associated to its new position.
TEST(SimulationChain, SlimmingDropsAnInteractionWithoutParticles) {
  std::string geant = kGeant;
  geant.replace(geant.find("SlimSimParticles: false"), 23, "SlimSimParticles: true");
  art::test::TestJob job("process_name: S\nsource: { module_type: EmptyEvent maxEvents: 1 }\nservices: { "
                         "RandomNumberGenerator: {} " + kTiny + " }\nphysics: { producers: { generator: { module_type: "
                         "TwoInteractions } " + geant + " slim: { module_type: TruthSlim TruthLabel: generator "
                         "GeantLabel: geantgen } } p: [ generator, geantgen, slim ] }\n");
  bool seen = false;
  job.onEvent([&](art::Event const& e) {
    seen = true;
    auto parts = e.getValidHandle<std::vector<sim::Particle>>("geantgen");
    art::FindOneP<simb::MCTruth> fo(parts, e, "geantgen");
    ASSERT_FALSE(parts->empty());
    for (size_t i = 0; i < parts->size(); ++i) EXPECT_EQ(fo.at(i).key(), 1u) << "particle " << i;
    auto slim = e.getValidHandle<std::vector<simb::MCTruth>>("slim");
    ASSERT_EQ(slim->size(), 1u);
    EXPECT_EQ((*slim)[0].GetParticle(0).PdgCode(), 13);
    auto fluxes = e.getValidHandle<std::vector<simb::MCFlux>>("slim");
    auto gtruths = e.getValidHandle<std::vector<simb::GTruth>>("slim");
    ASSERT_EQ(fluxes->size(), 1u);
    ASSERT_EQ(gtruths->size(), 1u);
    EXPECT_EQ((*fluxes)[0].fntype, 1);
    EXPECT_EQ((*gtruths)[0].fGint, 1);
    const art::FindManyP<simb::MCFlux> ff(slim, e, "slim");
    const art::FindManyP<simb::GTruth> fg(slim, e, "slim");
    ASSERT_EQ(ff.at(0).size(), 1u);
    ASSERT_EQ(fg.at(0).size(), 1u);
    EXPECT_EQ(ff.at(0)[0]->fntype, 1);
    EXPECT_EQ(fg.at(0)[0]->fGint, 1);
  });
  job.run();
  EXPECT_TRUE(seen);
}

TEST(SimulationChain, SlimmingRefusesTwoTruthCollectionsNamingThem) {
  art::test::TestJob job("process_name: S\nsource: { module_type: EmptyEvent maxEvents: 1 }\nservices: { "
                         "RandomNumberGenerator: {} " + kTiny + " }\nphysics: { producers: { " + kGenerator +
                         " gun: { module_type: SingleGen PDG: [13] P0: [1] Z0: [-50] } " + kGeant +
                         " slim: { module_type: TruthSlim TruthLabel: generator GeantLabel: geantgen } } "
                         "p: [ generator, gun, geantgen, slim ] }\n");
  try {
    job.run();
    ADD_FAILURE() << "no exception";
  } catch (const std::exception& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("2 truth collections"), std::string::npos) << what;
    EXPECT_NE(what.find("generator:S"), std::string::npos) << what;
    EXPECT_NE(what.find("gun:S"), std::string::npos) << what;
  }
}

}  // namespace
