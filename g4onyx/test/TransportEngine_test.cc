// The transport driver, its actions and the transport module in framework jobs on the tiny far
// geometry: deposits of a crossing muon, track-id numbering across interactions and collections,
// slimming (fast form against the literal scans), the rock cutter's kill rule, the deposit
// action's rock veto and big-box stop, and bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "G4DynamicParticle.hh"
#include "G4Material.hh"
#include "G4ParticleTable.hh"
#include "G4Step.hh"
#include "G4Track.hh"
#include "Geometry/Geometry.h"
#include "Simulation/FLSHitList.h"
#include "SummaryData/RunData.h"
#include "messagefacility/MessageLogger/MessageLogger.h"
#include "Simulation/Particle.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "art/Testing/TestJob.h"
#include "canvas/Persistency/Common/Assns.h"
#include "canvas/Persistency/Common/FindOneP.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"
#include "g4onyx/FLSHitListAction.h"
#include "g4onyx/RockCutterAction.h"
#include "g4onyx/func/SlimParticles.h"
#include "nusimdata/SimulationBase/MCTruth.h"

namespace {

const std::string kGeometry =
    "Geometry: { GDML: \"Geometry/gdml/far-tiny16.gdml\" ForceUseFCLOnly: false StoreTempGeo: \"/tmp\" "
    "fd: { FiducialVolumeXHi: 50 FiducialVolumeXLo: 50 FiducialVolumeYHi: 50 FiducialVolumeYLo: 50 "
    "FiducialVolumeZHi: 200 FiducialVolumeZLo: 100 BigBoxUsed: true BigBoxRange: 100 } "
    "nd: { FiducialVolumeXHi: 40 FiducialVolumeXLo: 40 FiducialVolumeYHi: 40 FiducialVolumeYLo: 40 "
    "FiducialVolumeZHi: 300 FiducialVolumeZLo: 50 BigBoxUsed: true BigBoxRange: 100 } "
    "rozi: { FiducialVolumeXHi: 20 FiducialVolumeXLo: 20 FiducialVolumeYHi: 20 FiducialVolumeYLo: 20 "
    "FiducialVolumeZHi: 50 FiducialVolumeZLo: 20 BigBoxUsed: false BigBoxRange: 0 } }";

std::string AlgPSet(const std::string& extra = "") {
  return "G4AlgPSet: { G4EnergyThreshold: 0.001 ManyParticles: false SparseTrajectories: false "
         "G4CheckRockVeto: false SlimSimParticles: false GenModuleLabel: \"generator\" "
         "G4MacroPath: \"g4onyx/g4onyx.mac\" BirksConstant: 8.6 PerformFLSHitListSuppression: false "
         "RecordFirstBrem: false RecordFirstPair: false StoreTrajectoriesOutsideBigBox: false " +
         extra + " }";
}

struct Output {
  std::vector<sim::FLSHitList> lists;
  std::vector<sim::Particle> particles;
  std::vector<std::pair<std::string, size_t>> assn;  // per particle: generator label, index
};

// One event; `guns` are gun configurations put under their own labels.
Output Transport(const std::vector<std::string>& guns, const std::string& algExtra = "", int events = 1,
                 const std::string& seedKey = "Seed: 7") {
  std::string producers, path;
  for (size_t i = 0; i < guns.size(); ++i) {
    producers += "gen" + std::to_string(i) + ": { module_type: SingleGen Seed: " + std::to_string(11 + i) + " " +
                 guns[i] + " } ";
    path += "gen" + std::to_string(i) + ", ";
  }
  art::test::TestJob job("process_name: T\nsource: { module_type: EmptyEvent maxEvents: " + std::to_string(events) +
                         " }\nservices: { RandomNumberGenerator: {} " + kGeometry + " }\nphysics: { producers: { " +
                         producers + " geantgen: { module_type: G4Gen " + seedKey + " " + AlgPSet(algExtra) +
                         " } } p: [ " + path + " geantgen ] }\n");
  Output out;
  job.onEvent([&](art::Event const& e) {
    auto fls = e.getValidHandle<std::vector<sim::FLSHitList>>("geantgen");
    auto parts = e.getValidHandle<std::vector<sim::Particle>>("geantgen");
    out.lists = *fls;
    out.particles = *parts;
    art::FindOneP<simb::MCTruth> fo(parts, e, "geantgen");
    out.assn.clear();
    for (size_t i = 0; i < parts->size(); ++i) {
      const art::Ptr<simb::MCTruth> p = fo.at(i);
      std::string label = "none";
      for (size_t g = 0; g < guns.size(); ++g) {
        art::Handle<std::vector<simb::MCTruth>> h;
        e.getByLabel("gen" + std::to_string(g), h);
        if (h.isValid() && p.isNonnull() && p.id() == h.id()) label = "gen" + std::to_string(g);
      }
      out.assn.emplace_back(label, p.isNonnull() ? p.key() : size_t(-1));
    }
  });
  job.run();
  return out;
}

// Aimed at the centres of cells 32 (x) and 33 (y) of the tiny detector.
const std::string kMuon = "PDG: [13] P0: [1.0] X0: [1.985] Y0: [5.955] Z0: [-50] T0: [100]";

TEST(FLSHitListAction, CrossingMuonLeavesOneRecordPerCellWithFacePointsAndBirksBelowPlain) {
  const Output out = Transport({kMuon});
  ASSERT_EQ(out.lists.size(), 1u);
  const auto& hits = out.lists[0].fHits;
  std::set<int> planes;
  double plain = 0, path = 0;
  for (const sim::FLSHit& h : hits) {
    // The muon's own passages (its delta rays are credited to it but start inside cells).
    if (h.GetTrackID() != 1 || h.GetPDG() != 13) continue;
    EXPECT_TRUE(planes.insert(h.GetPlaneID()).second) << "two passages in plane " << h.GetPlaneID();
    ASSERT_GE(h.GetNSteps(), 1);
    EXPECT_EQ(h.GetNPoints(), h.GetNSteps() + 1);
    EXPECT_EQ(h.fVectorEdepBirks.size(), h.fVectorEdep.size());
    EXPECT_LT(h.GetEdepBirks(), h.GetEdep());
    // The entry lies on a face of the cell (half-width 1.8 cm, half-depth 2.95 cm).
    const double ax = std::abs(h.GetEntryX()), ay = std::abs(h.GetEntryY()), az = std::abs(h.GetEntryZ());
    double faceGap = 1e9;
    for (double a : {ax, ay, az})
      for (double half : {1.8, 2.95}) faceGap = std::min(faceGap, std::abs(a - half));
    EXPECT_LT(faceGap, 1e-3) << h.GetEntryX() << " " << h.GetEntryY() << " " << h.GetEntryZ();
    EXPECT_GE(h.GetEntryT(), 100);
    plain += h.GetEdep();
    path += h.GetTotalPathLength();
  }
  // Scattering may take the muon through a cell wall in one of the 16 planes.
  EXPECT_GE(planes.size(), 15u);
  ASSERT_GT(path, 0);
  const double mevPerCm = plain / path * 1000;
  EXPECT_GT(mevPerCm, 1.5);
  EXPECT_LT(mevPerCm, 2.2);
  ASSERT_FALSE(out.particles.empty());
  EXPECT_EQ(out.particles[0].TrackId(), 1);
  EXPECT_EQ(out.particles[0].Mother(), 0);
  EXPECT_EQ(out.particles[0].Process(), "Primary");
}

// One record of `track` in cell `id` with one step: entry (x, 0, 0, t) and exit (x + 1, 0, 0, t + 1).
sim::FLSHit Record(geo::CellUniqueId id, int track, float x, double t, float edep, float ke) {
  sim::FLSHit h;
  h.SetCellUniqueId(id);
  h.SetTrackId(track);
  h.SetPlane(3);
  h.SetCell(7);
  h.SetPDG(13);
  h.AddPos(x, 0, 0, t, ke);
  h.AddPos(x + 1, 0, 0, t + 1, ke - edep);
  h.AddEdep(edep);
  h.AddEdepBirks(edep / 2);
  return h;
}

TEST(FLSHitListAction, MergingKeepsOneRecordPerTrackAndCell) {
  sim::FLSHitList list;
  list.fHits = {Record(20, 5, 0, 10, 0.3f, 1.0f), Record(10, 2, 4, 0, 0.1f, 0.5f), Record(20, 5, 2, 30, 0.1f, 0.6f),
                Record(20, 1, 8, 5, 0.2f, 0.9f)};
  g4ox::FLSHitListAction::SuppressFLSHitList(list);
  ASSERT_EQ(list.fHits.size(), 3u);
  // By cell, then track id.
  EXPECT_EQ(list.fHits[0].GetCellUniqueId(), 10u);
  EXPECT_EQ(list.fHits[1].GetTrackID(), 1);
  EXPECT_EQ(list.fHits[2].GetTrackID(), 5);
  const sim::FLSHit& m = list.fHits[2];  // the track that left and re-entered cell 20
  ASSERT_EQ(m.GetNPoints(), 2);
  ASSERT_EQ(m.GetNSteps(), 1);
  EXPECT_FLOAT_EQ(m.GetEdep(), 0.4f);
  EXPECT_FLOAT_EQ(m.GetEdepBirks(), 0.2f);
  EXPECT_NEAR(m.GetEntryX(), (0 * 0.3 + 2 * 0.1) / 0.4, 1e-6);   // deposit-weighted
  EXPECT_NEAR(m.GetExitX(), (1 * 0.3 + 3 * 0.1) / 0.4, 1e-6);
  EXPECT_NEAR(m.GetT(0), (10 * 0.3 + 30 * 0.1) / 0.4, 1e-6);
  EXPECT_NEAR(m.GetEntryEnergy(), 1.6, 1e-6);                   // summed, not averaged
  EXPECT_NEAR(m.GetExitEnergy(), 0.7 + 0.5, 1e-6);
  EXPECT_EQ(m.GetPlaneID(), 3);
  EXPECT_EQ(m.GetPDG(), 13);
}

TEST(G4Gen, TwoCollectionsAreAllTransportedWithUniqueIdsAndAssociatedToTheirOwnCollection) {
  const Output out = Transport({kMuon, "PDG: [13, -13] P0: [0.5, 0.7] X0: [-20] Y0: [10] Z0: [-40]"});
  ASSERT_EQ(out.lists.size(), 2u);
  std::set<int> ids;
  int primaries0 = 0, primaries1 = 0, maxFirst = 0, minSecond = 1 << 30;
  for (size_t i = 0; i < out.particles.size(); ++i) {
    const sim::Particle& p = out.particles[i];
    EXPECT_TRUE(ids.insert(p.TrackId()).second) << "duplicate id " << p.TrackId();
    ASSERT_NE(out.assn[i].first, "none");
    EXPECT_EQ(out.assn[i].second, 0u);
    if (out.assn[i].first == "gen0") {
      primaries0 += p.Mother() == 0;
      maxFirst = std::max(maxFirst, p.TrackId());
    } else {
      primaries1 += p.Mother() == 0;
      minSecond = std::min(minSecond, p.TrackId());
    }
  }
  EXPECT_EQ(primaries0, 1);
  EXPECT_EQ(primaries1, 2);
  // The second interaction numbers from the first one's highest stored id + 100.
  EXPECT_EQ(minSecond, maxFirst + 101);
  // Every deposit names a stored particle or -999; every mother is 0 or stored.
  for (const auto& l : out.lists)
    for (const auto& h : l.fHits) EXPECT_TRUE(ids.count(h.GetTrackID()) || h.GetTrackID() == -999) << h.GetTrackID();
  for (const auto& p : out.particles) EXPECT_TRUE(p.Mother() == 0 || ids.count(p.Mother())) << p.Mother();
}

TEST(ParticleListAction, StoredTracksFollowTheCreatorProcessRules) {
  const std::string electron = "PDG: [11] P0: [1.0] X0: [1.985] Y0: [5.955] Z0: [-50]";
  struct Case {
    const char* what;
    std::string gun, extra;
    int minBrem, maxBrem;    // stored particles whose creator process holds "Brem"
    bool emDaughtersStored;  // any stored daughter made by ionisation, Compton or photo-effect
  } cases[] = {
      {"default", electron, "", 0, 0, false},
      {"first bremsstrahlung recorded", electron, "RecordFirstBrem: true", 1, 1, false},
      {"every particle", electron, "ManyParticles: true", 2, 1 << 30, true},
  };
  for (const Case& c : cases) {
    const Output out = Transport({c.gun}, c.extra);
    int brem = 0;
    bool em = false;
    for (const sim::Particle& p : out.particles) {
      brem += p.Process().find("Brem") != std::string::npos;
      em = em || p.Process().find("Ioni") != std::string::npos || p.Process().find("compt") != std::string::npos ||
           p.Process().find("phot") != std::string::npos;
    }
    EXPECT_GE(brem, c.minBrem) << c.what;
    EXPECT_LE(brem, c.maxBrem) << c.what;
    EXPECT_EQ(em, c.emDaughtersStored) << c.what;
  }
  // A primary below the energy threshold is stored all the same; its decay products are kept.
  const Output slow = Transport({"PDG: [13] P0: [0.005] X0: [1.985] Y0: [5.955] Z0: [20]"});
  ASSERT_GE(slow.particles.size(), 1u);
  EXPECT_EQ(slow.particles[0].Process(), "Primary");
  EXPECT_EQ(slow.particles[0].PdgCode(), 13);
  for (size_t i = 1; i < slow.particles.size(); ++i) EXPECT_EQ(slow.particles[i].Process(), "Decay");
}

TEST(G4Gen, EventWithoutTruthPutsThreeEmptyProducts) {
  art::test::TestJob job("process_name: T\nsource: { module_type: EmptyEvent maxEvents: 1 }\nservices: { "
                         "RandomNumberGenerator: {} " + kGeometry + " }\nphysics: { producers: { geantgen: { "
                         "module_type: G4Gen " + AlgPSet() + " } } p: [ geantgen ] }\n");
  int seen = 0;
  job.onEvent([&](art::Event const& e) {
    EXPECT_TRUE(e.getValidHandle<std::vector<sim::FLSHitList>>("geantgen")->empty());
    EXPECT_TRUE(e.getValidHandle<std::vector<sim::Particle>>("geantgen")->empty());
    EXPECT_TRUE((e.getValidHandle<art::Assns<sim::Particle, simb::MCTruth>>("geantgen")->size() == 0));
    ++seen;
  });
  job.run();
  EXPECT_EQ(seen, 1);
}

TEST(G4Gen, DriverIsBuiltOncePerGeometryAndOneModulePerJob) {
  // Runs 1 and 2 on the tiny far detector, run 3 on the near detector, run 4 back on it.
  art::test::TestJob job("process_name: T\nservices: { RandomNumberGenerator: {} " + kGeometry +
                         " }\nphysics: { producers: { geantgen: { module_type: G4Gen Seed: 2 " + AlgPSet() +
                         " } } p: [ geantgen ] }\n");
  const char* geometries[] = {"far-tiny16", "far-tiny16", "neardet-2013", "neardet-2013"};
  for (unsigned r = 1; r <= 4; ++r) {
    job.addEvent({r, 1, 1});
    const auto det = std::string(geometries[r - 1]).rfind("near", 0) == 0 ? onyxdaq::cnv::kNEARDET : onyxdaq::cnv::kFARDET;
    job.runProducts(r).put("gen", "", "Sim", std::make_unique<sumdata::RunData>(det, geometries[r - 1], ""));
  }
  mf::MessageCapture capture(mf::ELinfo);
  job.run();
  int builds = 0, rebuilds = 0;
  for (const auto& m : capture.messages()) {
    if (m.category == "G4Alg" && m.text.find("resolved to") != std::string::npos) ++builds;
    if (m.category == "G4Gen" && m.text.find("geometry changed from far-tiny16 to neardet-2013") != std::string::npos)
      ++rebuilds;
  }
  EXPECT_EQ(builds, 2);
  EXPECT_EQ(rebuilds, 1);

  art::test::TestJob two("process_name: T\nsource: { module_type: EmptyEvent maxEvents: 1 }\nservices: { "
                         "RandomNumberGenerator: {} " + kGeometry + " }\nphysics: { producers: { a: { module_type: "
                         "G4Gen " + AlgPSet() + " } b: { module_type: G4Gen " + AlgPSet() + " } } p: [ a, b ] }\n");
  try {
    two.run();
    ADD_FAILURE() << "two transport modules accepted";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("a second G4Gen module in one job is refused"), std::string::npos) << e.what();
  }
}

TEST(G4Gen, SeedReproducesTheTransport) {
  auto steps = [](const Output& o) {
    std::vector<float> s;
    for (const auto& l : o.lists)
      for (const auto& h : l.fHits) {
        s.insert(s.end(), h.fVectorEdep.begin(), h.fVectorEdep.end());
        s.insert(s.end(), h.fX.begin(), h.fX.end());
      }
    return s;
  };
  const std::string gun = "PDG: [211] P0: [1.5] X0: [3.1] Y0: [7.3] Z0: [-50]";
  const auto a = steps(Transport({gun}));
  EXPECT_EQ(a, steps(Transport({gun})));
  EXPECT_NE(a, steps(Transport({gun}, "", 1, "Seed: 8")));
  // Without "Seed" the seed comes from a clock-seeded draw: two jobs differ.
  EXPECT_NE(steps(Transport({gun}, "", 1, "")), steps(Transport({gun}, "", 1, "")));
}

TEST(G4Alg, SlimmingKeepsDepositTiesAncestryAndPrimaries) {
  // 1 primary -> 2 -> 3 (deposit) ; 1 -> 4 (no deposit); 5 primary without deposits -> 6.
  std::vector<sim::Particle> ps = {sim::Particle(1, 13, "Primary", 0), sim::Particle(2, 211, "Decay", 1),
                                   sim::Particle(3, 11, "Decay", 2),   sim::Particle(4, 22, "Decay", 1),
                                   sim::Particle(5, 2212, "Primary", 0), sim::Particle(6, 2112, "hadElastic", 5)};
  ps[0].AddDaughter(2); ps[0].AddDaughter(4); ps[1].AddDaughter(3); ps[4].AddDaughter(6);
  const auto kept = g4ox::SlimParticles(ps, {3, -999});
  std::vector<int> ids;
  for (const auto& p : kept) ids.push_back(p.TrackId());
  EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 5}));
  EXPECT_EQ(kept[0].NumberDaughters(), 1);  // 4 is gone
  EXPECT_EQ(kept[3].NumberDaughters(), 0);  // 6 is gone
  // A mother naming no particle of the list ends the walk.
  const auto orphan = g4ox::SlimParticles({sim::Particle(7, 11, "Decay", 99)}, {});
  EXPECT_TRUE(orphan.empty());
}

TEST(G4Alg, SlimmingByIndexAgreesWithTheLiteralScansOnRandomTrees) {
  std::mt19937 rng(5);
  for (int trial = 0; trial < 200; ++trial) {
    const int n = 1 + rng() % 60;
    std::vector<sim::Particle> ps;
    for (int id = 1; id <= n; ++id) {
      const int mother = (id == 1 || rng() % 5 == 0) ? 0 : 1 + rng() % (id - 1);
      ps.emplace_back(id, 11, "x", mother);
      if (mother) ps[mother - 1].AddDaughter(id);
    }
    std::set<int> dep;
    for (int k = 0; k < 3; ++k) dep.insert(1 + rng() % (n + 5));
    const auto a = g4ox::SlimParticles(ps, dep), b = g4ox::SlimParticlesByScan(ps, dep);
    ASSERT_EQ(a.size(), b.size()) << trial;
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].TrackId(), b[i].TrackId());
      EXPECT_EQ(a[i].NumberDaughters(), b[i].NumberDaughters());
    }
  }
}

TEST(G4Alg, SlimmingDropsInteractionsWithoutDepositsAndKeepsPrimaries) {
  // A neutrino makes no deposit and no stored daughter: no list, no particle.
  const Output none = Transport({"PDG: [14] P0: [1.0] X0: [3.1] Y0: [7.3] Z0: [-50]", kMuon}, "SlimSimParticles: true");
  ASSERT_EQ(none.lists.size(), 1u);
  for (size_t i = 0; i < none.particles.size(); ++i) EXPECT_EQ(none.assn[i].first, "gen1");
}

TEST(G4Alg, BadConfigurationStopsWithTheInputNamed) {
  struct Case {
    const char* what;
    std::string extra;
    const char* expected;
  } cases[] = {
      {"macro not on the path", "G4MacroPath: \"nowhere/none.mac\"", "nowhere/none.mac not found"},
      {"lifetime lists", "OverrideLifetimePDG: [13, 211] OverrideLifetimeNS: [1.0]", "2 PDG vs. 1 times"},
      {"unknown action", "AddedUserActions: [\"g4ox::RockCuterAction\"]", "g4ox::RockCuterAction"},
  };
  for (const Case& c : cases) {
    try {
      Transport({kMuon}, c.extra);
      ADD_FAILURE() << c.what;
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << c.what << ": " << e.what();
    }
  }
  // An unknown code among the overrides is skipped; the others apply.
  EXPECT_NO_THROW(Transport({kMuon}, "OverrideLifetimePDG: [999999, 211] OverrideLifetimeNS: [1.0, 26.0]"));
}

TEST(RockCutterAction, KillRuleOfNeutralTracksOutsideTheBox) {
  art::test::TestJob job("process_name: T\nsource: { module_type: EmptyEvent maxEvents: 1 }\nservices: { "
                         "RandomNumberGenerator: {} " + kGeometry + " }\nphysics: { producers: { gen0: { "
                         "module_type: SingleGen PDG: [13] P0: [1.0] Z0: [-50] } geantgen: { module_type: G4Gen " +
                         AlgPSet("AddedUserActions: [\"g4ox::RockCutterAction\"] RockCutterAction: { Verbose: 0 }") +
                         " } } p: [ gen0, geantgen ] }\n");
  job.run();  // the particle table is now filled
  G4ParticleTable* table = G4ParticleTable::GetParticleTable();
  struct Case {
    const char* what;
    const char* particle;
    double z;      // cm
    double dirZ;
    double total;  // GeV
    bool killed;
  } cases[] = {
      {"photon towards the box, short of 0.715712 GeV", "gamma", -1000, 1, 0.70, true},
      {"photon towards the box, enough energy", "gamma", -1000, 1, 0.72, false},
      {"photon moving away", "gamma", -1000, -1, 5.0, true},
      {"neutron towards the box", "neutron", -1000, 1, 0.94, false},
      {"photon on the face z = -840", "gamma", -840, -1, 0.01, false},
      {"photon inside", "gamma", 0, -1, 0.01, false},
      {"charged pion outside", "pi+", -1000, -1, 0.2, false},
  };
  g4ox::RockCutterAction cutter;
  cutter.Config(fhicl::ParameterSet());
  for (const Case& c : cases) {
    G4ParticleDefinition* def = table->FindParticle(c.particle);
    ASSERT_NE(def, nullptr) << c.particle;
    const double ke = c.total * 1000 - def->GetPDGMass();
    G4Track track(new G4DynamicParticle(def, G4ThreeVector(0, 0, c.dirZ), ke), 0, G4ThreeVector(0, 0, c.z * 10));
    EXPECT_EQ(cutter.StackClassifyNewTrack(&track), fUrgent);
    EXPECT_EQ(track.GetTrackStatus() == fStopAndKill, c.killed) << c.what;
  }
  EXPECT_NEAR(cutter.Distance_Wall(0, 0, -1000), 160, 1e-9);
  EXPECT_NEAR(cutter.Distance_Wall(404.8, 507.9, 1900), std::sqrt(3.0) * 100, 1e-9);
}

}  // namespace

namespace {

// The deposit action's two kills, stepped by hand inside a job on the tiny geometry (its rock,
// "vRockBelow", spans y -250 ... -160 cm; the big box is the detector and 100 cm about it).
TEST(FLSHitListAction, RockVetoAndBigBoxStop) {
  art::test::TestJob job("process_name: T\nsource: { module_type: EmptyEvent maxEvents: 1 }\nservices: { "
                         "RandomNumberGenerator: {} " + kGeometry + " }\nphysics: { producers: { " +
                         "gen0: { module_type: SingleGen Seed: 11 " + kMuon + " } geantgen: { module_type: G4Gen "
                         "Seed: 7 " + AlgPSet() + " } } p: [ gen0, geantgen ] }\n");
  bool ran = false;
  job.onEvent([&](art::Event const&) {
    ran = true;
    G4ParticleTable* table = G4ParticleTable::GetParticleTable();
    G4Material* granite = G4Material::GetMaterial("Granite");
    ASSERT_NE(granite, nullptr);
    const auto pset = [](bool veto) {
      return fhicl::ParameterSet::make(std::string("G4EnergyThreshold: 0.001 BirksConstant: 8.6 ") +
                                       "PerformFLSHitListSuppression: false G4CheckRockVeto: " + (veto ? "true" : "false"));
    };
    // One step of a track from `from` to `to` (cm) through `material`; the status it ends with.
    const auto stepOnce = [&](g4ox::FLSHitListAction& action, G4Track& track, G4Step& step,
                              const G4ThreeVector& from, const G4ThreeVector& to) {
      step.SetTrack(&track);
      track.SetStep(&step);
      step.GetPreStepPoint()->SetPosition(from * 10);
      step.GetPostStepPoint()->SetPosition(to * 10);
      track.SetPosition(to * 10);
      action.SteppingAction(&step);
      return track.GetTrackStatus();
    };

    // Rock veto: a charged track starting in the rock is killed with its secondaries when it
    // would reach the rock's face with less than the 1 MeV threshold.
    struct VetoCase {
      const char* what;
      const char* particle;
      double ke;  // MeV
      double y;   // start, cm
      bool inRock, killed;
    } vetoCases[] = {
        {"slow muon in the rock", "mu-", 20, -205, true, true},
        {"fast muon in the rock", "mu-", 1000, -205, true, false},
        {"slow muon in the rock near its face", "mu-", 20, -160.5, true, false},
        {"photon in the rock", "gamma", 20, -205, true, false},
        {"slow muon in air", "mu-", 20, 0, false, false},
    };
    for (const VetoCase& c : vetoCases) {
      for (bool veto : {true, false}) {
        g4ox::FLSHitListAction action;
        action.Config(pset(veto));
        action.BeginOfEventAction(nullptr);
        const G4ThreeVector at(0, c.y, 0);
        G4Track track(new G4DynamicParticle(table->FindParticle(c.particle), G4ThreeVector(0, 1, 0), c.ke), 0, at * 10);
        track.SetMaterial(c.inRock ? granite : nullptr, nullptr);
        G4Step step;
        action.PreTrackingAction(&track);
        const G4TrackStatus s = stepOnce(action, track, step, at, at + G4ThreeVector(0, 0.1, 0));
        EXPECT_EQ(s == fKillTrackAndSecondaries, veto && c.killed) << c.what << (veto ? "" : " (veto off)");
      }
    }

    // Big box: a track is stopped on its first step out of the box after a step inside it; one
    // that has not yet been inside is not.
    const geo::GeometryBase& geom = *art::ServiceHandle<geo::Geometry>();
    double xlo, xhi, ylo, yhi, zlo, zhi;
    geom.DetectorBigBox(&xlo, &xhi, &ylo, &yhi, &zlo, &zhi);
    ASSERT_TRUE(geom.isDetectorBigBoxUsed());
    const double z = 0.5 * (zlo + zhi);
    const G4ThreeVector in1(0, 0, z), in2(xhi - 1, 0, z), out1(xhi + 1, 0, z), out2(xhi + 5, 0, z);  // cm
    struct BoxCase {
      const char* what;
      std::vector<G4ThreeVector> path;
      std::vector<G4TrackStatus> status;  // after each step
    } boxCases[] = {
        {"inside, then out", {in1, in2, out1}, {fAlive, fStopAndKill}},
        {"outside, then in, then out", {out2, out1, in2, out1}, {fAlive, fAlive, fStopAndKill}},
        {"outside only", {out1, out2, out1}, {fAlive, fAlive}},
    };
    for (const BoxCase& c : boxCases) {
      g4ox::FLSHitListAction action;
      action.Config(pset(false));
      action.BeginOfEventAction(nullptr);
      G4Track track(new G4DynamicParticle(table->FindParticle("mu-"), G4ThreeVector(1, 0, 0), 1000), 0, c.path[0] * 10);
      G4Step step;
      action.PreTrackingAction(&track);
      for (std::size_t k = 0; k < c.status.size(); ++k)
        EXPECT_EQ(stepOnce(action, track, step, c.path[k], c.path[k + 1]), c.status[k]) << c.what << " step " << k;
    }
  });
  job.run();
  EXPECT_TRUE(ran);
}

}  // namespace
