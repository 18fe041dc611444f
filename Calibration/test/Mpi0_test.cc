// The neutral-pion mass study on planted slices, tracks, vertices and prongs: the selection's
// boundaries, the slice choice, the plane windows, the prong cap, the photon pair's mass, the
// true pion rules and the training tree; a missing weights file stops the job naming it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CalibrationUtil/NNfunction.h"
#include "Geometry/Geometry.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Prong.h"
#include "RecoBase/Track.h"
#include "RecoBase/Vertex.h"
#include "RecoBaseHit/CellHit.h"
#include "Simulation/FLSHitList.h"
#include "Simulation/Particle.h"
#include "TFile.h"
#include "TTree.h"
#include "TVector3.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Core/PtrMaker.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "art/Testing/TestJob.h"
#include "canvas/Persistency/Common/Assns.h"
#include "canvas/Persistency/Common/PtrVector.h"
#include "nusimdata/SimulationBase/MCTruth.h"

namespace {

// One planted event: hits (plane, cell, PE), slices of hit indices, and per slice its tracks'
// lengths, its vertices and the prongs of its first vertex. The calibrator runs flat at 2^-10
// GeV per PE, so PE 25.6 is 0.025 GeV.
struct PlanHit {
  unsigned short plane, cell;
  float pe;
};
struct PlanProng {
  std::vector<int> hits;
  TVector3 dir;
  bool noise = false, twoD = false;
};
struct PlanSlice {
  std::vector<int> hits;
  bool noise = false;
  int vertices = 1;
  std::vector<double> tracks = {100};
  std::vector<PlanProng> prongs;
};
struct PlanParticle {
  int id, pdg, mother;
  double e, px, py, pz;
  bool stored = true;  ///< false: a daughter of its mother that the particle list does not hold (cut)
};
struct Plan {
  std::vector<PlanHit> hits;
  std::vector<PlanSlice> slices;
  std::vector<PlanParticle> particles;
};
std::map<unsigned, Plan> gPlans;  // by event number

const Plan& PlanOf(const art::Event& e) { return gPlans.at(e.id().event()); }

}  // namespace

namespace mpi0test {

// Hits ("hits"), slices ("slicer"), tracks per slice ("tracker"), vertices per slice and prongs per
// vertex ("vertexer"); the vertex of event n's slice s is at x = n + s / 10.
class Mpi0Plant : public art::EDProducer {
public:
  explicit Mpi0Plant(const fhicl::ParameterSet& p)
      : fWhat(p.get<std::string>("What")), fInstance(p.get<std::string>("Instance", ""))
  {
    if (fWhat == "hits")
      produces<std::vector<rb::CellHit>>();
    else if (fWhat == "slices")
      produces<std::vector<rb::Cluster>>();
    else if (fWhat == "tracks") {
      produces<std::vector<rb::Track>>();
      produces<art::Assns<rb::Cluster, rb::Track>>();
    }
    else if (!fInstance.empty()) {  // the road's fuzzy prongs: rb::Prongs under an instance
      produces<std::vector<rb::Vertex>>();
      produces<art::Assns<rb::Vertex, rb::Cluster>>();
      produces<std::vector<rb::Prong>>(fInstance);
      produces<art::Assns<rb::Vertex, rb::Prong>>(fInstance);
    }
    else {
      produces<std::vector<rb::Vertex>>();
      produces<art::Assns<rb::Vertex, rb::Cluster>>();
      produces<std::vector<rb::Track>>();
      produces<art::Assns<rb::Track, rb::Vertex>>();
    }
  }
  void produce(art::Event& evt) override
  {
    const Plan& plan = PlanOf(evt);
    if (fWhat == "hits") {
      art::ServiceHandle<geo::Geometry> geom;
      auto hits = std::make_unique<std::vector<rb::CellHit>>();
      for (const PlanHit& h : plan.hits) {
        rb::CellHit c(rawdata::RawDigit(0, 0, {100}, int32_t(hits->size())), 0);
        c.SetPlane(h.plane);
        c.SetCell(h.cell);
        c.SetView(geom->Plane(h.plane)->View());
        c.SetPE(h.pe);
        hits->push_back(c);
      }
      evt.put(std::move(hits));
      return;
    }
    art::Handle<std::vector<rb::CellHit>> hits;
    evt.getByLabel("hits", hits);
    if (fWhat == "slices") {
      auto slices = std::make_unique<std::vector<rb::Cluster>>();
      for (const PlanSlice& s : plan.slices) {
        art::PtrVector<rb::CellHit> cells;
        for (int i : s.hits) cells.push_back(art::Ptr<rb::CellHit>(hits, i));
        slices->emplace_back(cells);
        slices->back().SetNoise(s.noise);
      }
      evt.put(std::move(slices));
      return;
    }
    art::Handle<std::vector<rb::Cluster>> slices;
    evt.getByLabel("slicer", slices);
    const auto cells = [&](const std::vector<int>& idx) {
      art::PtrVector<rb::CellHit> c;
      for (int i : idx) c.push_back(art::Ptr<rb::CellHit>(hits, i));
      return c;
    };
    auto tracks = std::make_unique<std::vector<rb::Track>>();
    if (fWhat == "tracks") {
      auto assns = std::make_unique<art::Assns<rb::Cluster, rb::Track>>();
      const art::PtrMaker<rb::Track> trackPtr(evt, *this);
      for (std::size_t s = 0; s < plan.slices.size(); ++s)
        for (double length : plan.slices[s].tracks) {
          tracks->emplace_back(cells(plan.slices[s].hits), TVector3(0, 0, 0), TVector3(0, 0, 1));
          tracks->back().AppendTrajectoryPoint(TVector3(0, 0, length));
          assns->addSingle(art::Ptr<rb::Cluster>(slices, s), trackPtr(tracks->size() - 1));
        }
      evt.put(std::move(tracks));
      evt.put(std::move(assns));
      return;
    }
    auto vertices = std::make_unique<std::vector<rb::Vertex>>();
    auto vToSlice = std::make_unique<art::Assns<rb::Vertex, rb::Cluster>>();
    if (!fInstance.empty()) {
      auto prongs = std::make_unique<std::vector<rb::Prong>>();
      auto vToProng = std::make_unique<art::Assns<rb::Vertex, rb::Prong>>();
      const art::PtrMaker<rb::Vertex> vPtr(evt, *this);
      const art::PtrMaker<rb::Prong> pPtr(evt, *this, fInstance);
      for (std::size_t s = 0; s < plan.slices.size(); ++s)
        for (int v = 0; v < plan.slices[s].vertices; ++v) {
          vertices->emplace_back(evt.id().event() + 0.1 * s, 2, 3, 0);
          vToSlice->addSingle(vPtr(vertices->size() - 1), art::Ptr<rb::Cluster>(slices, s));
          if (v > 0) continue;
          for (const PlanProng& p : plan.slices[s].prongs) {
            prongs->emplace_back(cells(p.hits), TVector3(0, 0, 0), p.dir);
            prongs->back().SetNoise(p.noise);
            vToProng->addSingle(vPtr(vertices->size() - 1), pPtr(prongs->size() - 1));
          }
        }
      evt.put(std::move(vertices));
      evt.put(std::move(vToSlice));
      evt.put(std::move(prongs), fInstance);
      evt.put(std::move(vToProng), fInstance);
      return;
    }
    auto pToVertex = std::make_unique<art::Assns<rb::Track, rb::Vertex>>();
    const art::PtrMaker<rb::Vertex> vertexPtr(evt, *this);
    const art::PtrMaker<rb::Track> prongPtr(evt, *this);
    for (std::size_t s = 0; s < plan.slices.size(); ++s) {
      const PlanSlice& ps = plan.slices[s];
      for (int v = 0; v < ps.vertices; ++v) {
        vertices->emplace_back(evt.id().event() + 0.1 * s, 2, 3, 0);
        vToSlice->addSingle(vertexPtr(vertices->size() - 1), art::Ptr<rb::Cluster>(slices, s));
        if (v > 0) continue;
        for (const PlanProng& p : ps.prongs) {
          if (p.twoD) {  // the hits of its first hit's view
            art::PtrVector<rb::CellHit> same;
            for (const art::Ptr<rb::CellHit>& h : cells(p.hits))
              if (h->View() == (*hits)[p.hits[0]].View()) same.push_back(h);
            tracks->emplace_back(same, same[0]->View(), 0, 0, p.dir.X(), p.dir.Z());
          }
          else
            tracks->emplace_back(cells(p.hits), TVector3(0, 0, 0), p.dir);
          tracks->back().SetNoise(p.noise);
          pToVertex->addSingle(prongPtr(tracks->size() - 1), vertexPtr(vertices->size() - 1));
        }
      }
    }
    evt.put(std::move(vertices));
    evt.put(std::move(vToSlice));
    evt.put(std::move(tracks));
    evt.put(std::move(pToVertex));
  }

private:
  std::string fWhat, fInstance;
};

// The simulated particles with their deposit list and truth links, for the truth-matching rebuild.
class Mpi0Truth : public art::EDProducer {
public:
  explicit Mpi0Truth(const fhicl::ParameterSet&)
  {
    produces<std::vector<simb::MCTruth>>();
    produces<std::vector<sim::Particle>>();
    produces<std::vector<sim::FLSHitList>>();
    produces<art::Assns<simb::MCTruth, sim::Particle>>();
  }
  void produce(art::Event& evt) override
  {
    auto truths = std::make_unique<std::vector<simb::MCTruth>>(1);
    auto particles = std::make_unique<std::vector<sim::Particle>>();
    auto assns = std::make_unique<art::Assns<simb::MCTruth, sim::Particle>>();
    const art::PtrMaker<simb::MCTruth> truthPtr(evt, *this);
    const art::PtrMaker<sim::Particle> partPtr(evt, *this);
    const Plan& plan = PlanOf(evt);
    for (const PlanParticle& p : plan.particles) {
      if (!p.stored) continue;
      particles->emplace_back(p.id, p.pdg, p.mother ? "Decay" : "primary", p.mother, 0, 1);
      particles->back().AddTrajectoryPoint(TLorentzVector(0, 0, 0, 0), TLorentzVector(p.px, p.py, p.pz, p.e));
      assns->addSingle(truthPtr(0), partPtr(particles->size() - 1));
    }
    for (const PlanParticle& p : plan.particles)
      for (sim::Particle& m : *particles)
        if (p.mother && m.TrackId() == p.mother) m.AddDaughter(p.id);
    evt.put(std::move(truths));
    evt.put(std::move(particles));
    evt.put(std::make_unique<std::vector<sim::FLSHitList>>(1));
    evt.put(std::move(assns));
  }
};

}  // namespace mpi0test

DEFINE_ART_MODULE(mpi0test::Mpi0Plant)
DEFINE_ART_MODULE(mpi0test::Mpi0Truth)

namespace {

constexpr float kPE = 25.6f;  // 0.025 GeV

// A slice of n hits, hit k in plane k * span / n (cell 100), each of `pe`, with two prongs from
// its vertex: the first half of the hits along z, the second half at `angle` to it.
Plan Standard(int n = 20, int span = 20, float pe = kPE, double angle = 0.6)
{
  Plan p;
  PlanSlice s;
  PlanProng a{{}, TVector3(0, 0, 1)}, b{{}, TVector3(std::sin(angle), 0, std::cos(angle))};
  for (int k = 0; k < n; ++k) {
    p.hits.push_back({static_cast<unsigned short>(span > 1 ? k * (span - 1) / std::max(n - 1, 1) : 0), 100, pe});
    s.hits.push_back(k);
    (k < n / 2 ? a : b).hits.push_back(k);
  }
  s.prongs = {a, b};
  p.slices = {s};
  return p;
}

struct Entry {
  std::map<std::string, float> f;
  std::map<std::string, int> i;
  std::vector<float> prongEnergy;
};

struct Result {
  std::string error, out;
  std::map<unsigned, Entry> entries;  // by event number (the vertex's x)
  std::vector<std::map<std::string, float>> training;
};

// Job directories are per process: builds side by side run this test at the same time.
std::filesystem::path JobPath(const std::string& name)
{
  return std::filesystem::path(testing::TempDir()) / (name + "_" + std::to_string(getpid()));
}

// Removes a job directory when the run's results have been read.
struct RemoveAtEnd {
  std::filesystem::path dir;
  ~RemoveAtEnd()
  {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

// A fresh job directory, with the classifier file linked into it when `weights`.
std::filesystem::path WorkingDirectory(const std::string& name, bool weights)
{
  namespace fs = std::filesystem;
  const fs::path dir = JobPath(name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  if (weights) fs::create_symlink(PI0_BDT_FILE, dir / "pi0BDT_20130114.weights.xml");
  return dir;
}

// Runs the study over the plans (event numbers 1...) in a working directory holding the
// classifier file (unless `weights` is false); entries are read back from the histogram file.
// With `keepAs`, the histogram file is copied there.
Result RunStudy(const std::vector<Plan>& plans, bool truth = false, bool weights = true, const std::string& keepAs = "",
                const std::string& prongInstance = "")
{
  namespace fs = std::filesystem;
  const fs::path dir = WorkingDirectory(weights ? "mpi0_job" : "mpi0_noweights", weights);
  const RemoveAtEnd cleanup{dir};
  const fs::path here = fs::current_path();
  fs::current_path(dir);
  gPlans.clear();
  for (std::size_t k = 0; k < plans.size(); ++k) gPlans[unsigned(k + 1)] = plans[k];

  Result r;
  const std::string truthProducers = truth ? "geantgen: { module_type: Mpi0Truth } rebuild: { module_type: BackTrackerRebuild }" : "";
  const std::string truthPath = truth ? "geantgen, rebuild, " : "";
  testing::internal::CaptureStdout();
  try {
    art::test::TestJob job(R"(#include "Geometry/geometry.fcl"
process_name: T
services: { Geometry: @local::standard_geometry_fd BackTracker: {} TFileService: { fileName: "mpi0.root" }
            Calibrator: { UseTables: false GeVPerPECorr: 0.0009765625 } }
physics: { producers: { hits: { module_type: Mpi0Plant What: "hits" } slicer: { module_type: Mpi0Plant What: "slices" } tracker: { module_type: Mpi0Plant What: "tracks" }
                        vertexer: { module_type: Mpi0Plant What: "vertices" Instance: ")" + prongInstance + R"(" } )" +
                                   truthProducers + R"( }
  analyzers: { mpi0: { module_type: Mpi0 SliceLabel: "slicer" TrackLabel: "tracker" ProngLabel: "vertexer"
                       InstLabel3D: ")" + prongInstance + R"(" VertexLabel: "vertexer" TrainingTree: "TrainingTree" } }
  p: [)" + truthPath + R"(hits, slicer, tracker, vertexer] e: [mpi0] trigger_paths: [p] end_paths: [e] })");
    for (std::size_t k = 0; k < plans.size(); ++k) job.addEvent({1, 1, unsigned(k + 1)});
    job.run();
  }
  catch (const std::exception& e) {
    r.error = e.what();
  }
  r.out = testing::internal::GetCapturedStdout();
  fs::current_path(here);
  if (!r.error.empty()) return r;
  if (!keepAs.empty()) fs::copy_file(dir / "mpi0.root", keepAs, fs::copy_options::overwrite_existing);

  std::unique_ptr<TFile> f(TFile::Open((dir / "mpi0.root").c_str()));
  if (!f) {
    ADD_FAILURE() << "no histogram file";
    return r;
  }
  auto* tree = dynamic_cast<TTree*>(f->Get("mpi0/Mpi0"));
  auto* training = dynamic_cast<TTree*>(f->Get("mpi0/TrainingTree"));
  if (!tree || !training) {
    ADD_FAILURE() << "trees missing";
    return r;
  }
  static const char* floats[] = {"recoVx", "Epi0", "gam1E", "gam1Px", "gam2E", "gam2Pz", "recoE", "E40planes",
                                 "Efrac_20planes", "Efrac_2slides", "Efrac_4slides", "Efrac_6slides",
                                 "Efrac_2sigma", "EDxDy", "Nmip", "Fmip", "Ebalance", "Dphi", "Dtheta", "Mreco",
                                 "Mnncorr", "gam1_Ereco", "gam2_Ereco", "gam1_ncells", "gam2_ncells", "pi0BDT"};
  static const char* ints[] = {"HasPi0", "Ncells", "Nplanes", "Nprongs"};
  Entry buffer;
  for (const char* n : floats) tree->SetBranchAddress(n, &buffer.f[n]);
  for (const char* n : ints) tree->SetBranchAddress(n, &buffer.i[n]);
  float energies[20];
  tree->SetBranchAddress("prongEnergy", energies);
  for (Long64_t k = 0; k < tree->GetEntries(); ++k) {
    tree->GetEntry(k);
    Entry e = buffer;
    e.prongEnergy.assign(energies, energies + buffer.i["Nprongs"]);
    r.entries[unsigned(std::lround(std::floor(buffer.f["recoVx"])))] = e;
  }
  std::map<std::string, float> t;
  for (const char* n : {"_ncells", "_energy", "_ltrack", "_mreco", "_Eg1", "_Ng2"}) training->SetBranchAddress(n, &t[n]);
  int hasPi0 = 0;
  training->SetBranchAddress("HasPi0", &hasPi0);
  for (Long64_t k = 0; k < training->GetEntries(); ++k) {
    training->GetEntry(k);
    r.training.push_back(t);
    r.training.back()["HasPi0"] = float(hasPi0);
  }
  return r;
}

TEST(Mpi0, SelectionBoundaries)
{
  struct Case {
    const char* what;
    Plan plan;
    bool selected;
  };
  const auto withPE = [](float first, float others) {
    Plan p = Standard();
    for (PlanHit& h : p.hits) h.pe = others;
    p.hits[0].pe = first;
    return p;
  };
  const auto withTrack = [](double length) {
    Plan p = Standard();
    p.slices[0].tracks = {50, length};
    return p;
  };
  const auto withProngs = [](int n) {
    Plan p = Standard();
    p.slices[0].prongs.resize(std::size_t(n));
    return p;
  };
  Plan extraProngs = Standard();  // a noise and a two-dimensional prong are not photons
  extraProngs.slices[0].prongs.resize(1);
  extraProngs.slices[0].prongs.push_back({{10, 11}, TVector3(0.6, 0, 0.8), false, true});
  extraProngs.slices[0].prongs.push_back({{12, 13}, TVector3(0, 0.6, 0.8), true});
  Plan noVertex = Standard(), twoVertices = Standard();
  noVertex.slices[0].vertices = 0;
  twoVertices.slices[0].vertices = 2;
  const Case cases[] = {
    {"standard", Standard(), true},
    {"recoE 0.1", withPE(102.4f, 0), true},  // float(0.1) GeV from one hit
    {"recoE below 0.1", withPE(102.3f, 0), false},
    {"recoE 1.5", withPE(1536, 0), true},
    {"recoE above 1.5", withPE(1537, 0), false},
    {"10 hits", Standard(10, 10, 51.2f), true},
    {"9 hits", Standard(9, 9, 51.2f), false},
    {"100 hits", Standard(100, 100, 5.12f), true},
    {"101 hits", Standard(101, 101, 5.12f), false},
    {"140 planes", Standard(20, 140), true},
    {"141 planes", Standard(20, 141), false},
    {"track of 400 cm", withTrack(400), true},
    {"track of 400.5 cm", withTrack(400.5), false},
    {"one prong", withProngs(1), false},
    {"one photon prong with a 2D and a noise prong", extraProngs, false},
    {"no vertex", noVertex, false},
    {"two vertices", twoVertices, false},
  };
  std::vector<Plan> plans;
  for (const Case& c : cases) plans.push_back(c.plan);
  const Result r = RunStudy(plans);
  ASSERT_EQ(r.error, "");
  EXPECT_NE(r.out.find("Pelk::Mpi0::Mpi0(const fhicl::ParameterSet&)\n"), std::string::npos);
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    SCOPED_TRACE(cases[k].what);
    EXPECT_EQ(r.entries.count(unsigned(k + 1)), cases[k].selected ? 1u : 0u);
  }
  // The standard event: ten hits of 0.025 GeV per photon at 0.6 rad.
  const Entry& e = r.entries.at(1);
  EXPECT_EQ(e.i.at("Ncells"), 20);
  EXPECT_EQ(e.i.at("Nplanes"), 20);
  EXPECT_EQ(e.i.at("Nprongs"), 2);
  EXPECT_EQ(e.i.at("HasPi0"), 0);  // no simulated particles
  EXPECT_FLOAT_EQ(e.f.at("recoE"), 0.5f);
  EXPECT_FLOAT_EQ(e.f.at("Efrac_20planes"), 1);
  EXPECT_FLOAT_EQ(e.f.at("Efrac_2slides"), 0.1f);
  EXPECT_FLOAT_EQ(e.f.at("gam1_Ereco"), 0.25f);
  EXPECT_FLOAT_EQ(e.f.at("gam2_Ereco"), 0.25f);
  EXPECT_FLOAT_EQ(e.f.at("gam1_ncells"), 10);
  EXPECT_FLOAT_EQ(e.f.at("Ebalance"), 0);
  EXPECT_NEAR(e.f.at("Dtheta"), 0.6, 1e-6);
  EXPECT_EQ(e.f.at("Epi0"), -1);
  EXPECT_EQ(e.prongEnergy, (std::vector<float>{0.25f, 0.25f}));
}

TEST(Mpi0, PhotonPairMassAndNetwork)
{
  // Unequal photons at several opening angles: the pair's mass from the stored energies.
  std::vector<Plan> plans;
  const double angles[] = {0.2, 0.6, 1.5, 3.0};
  for (double a : angles) {
    Plan p = Standard(20, 20, kPE, a);
    for (int k = 10; k < 20; ++k) p.hits[std::size_t(k)].pe = 2 * kPE;  // photon 1 is the second prong
    plans.push_back(p);
  }
  const Result r = RunStudy(plans);
  ASSERT_EQ(r.error, "");
  ASSERT_EQ(r.entries.size(), std::size(angles));
  for (std::size_t k = 0; k < std::size(angles); ++k) {
    SCOPED_TRACE(angles[k]);
    const Entry& e = r.entries.at(unsigned(k + 1));
    const double e1 = e.f.at("gam1_Ereco"), e2 = e.f.at("gam2_Ereco");
    EXPECT_FLOAT_EQ(float(e1), 0.5f);
    EXPECT_FLOAT_EQ(float(e2), 0.25f);
    EXPECT_NEAR(e.f.at("Ebalance"), 1.0 / 3, 1e-6);
    EXPECT_NEAR(e.f.at("Mreco"), std::sqrt(2 * e1 * e2 * (1 - std::cos(angles[k]))), 1e-6);
    // The network's estimate of the stored inputs (the photon energies, slice energy and angle).
    EXPECT_NEAR(e.f.at("Mnncorr"), NNfunction().Value(0, e1, e2, e.f.at("recoE"), e.f.at("Dtheta")), 1e-6);
  }
  // The training tree holds the classifier inputs of every entry.
  ASSERT_EQ(r.training.size(), std::size(angles));
  for (std::size_t k = 0; k < std::size(angles); ++k) {
    const Entry& e = r.entries.at(unsigned(k + 1));
    EXPECT_EQ(r.training[k].at("_mreco"), e.f.at("Mreco"));
    EXPECT_EQ(r.training[k].at("_ncells"), 20);
    EXPECT_EQ(r.training[k].at("_ltrack"), 100);
    EXPECT_EQ(r.training[k].at("_Eg1"), 0.5f);
    EXPECT_EQ(r.training[k].at("_Ng2"), 10);
  }
}

TEST(Mpi0, FuzzyProngsUnderTheirInstance)
{
  // The road's prongs are rb::Prongs associated under "Prong3D": the same entry as with tracks.
  const std::vector<Plan> plans{Standard(20, 20, kPE, 0.6)};
  const Result tracks = RunStudy(plans);
  const Result prongs = RunStudy(plans, false, true, "", "Prong3D");
  ASSERT_EQ(tracks.error, "");
  ASSERT_EQ(prongs.error, "");
  ASSERT_EQ(prongs.entries.size(), 1u);
  ASSERT_EQ(tracks.entries.size(), 1u);
  for (const char* name : {"Mreco", "Dtheta", "gam1_Ereco", "gam2_Ereco", "Mnncorr", "recoE"})
    EXPECT_EQ(prongs.entries.begin()->second.f.at(name), tracks.entries.begin()->second.f.at(name)) << name;
  EXPECT_EQ(prongs.entries.begin()->second.prongEnergy, tracks.entries.begin()->second.prongEnergy);
}

TEST(Mpi0, SliceChoiceWindowsAndProngCap)
{
  std::vector<Plan> plans;
  // 1: two slices of 20 hits and a bigger noise slice: the first real slice (vertex x = 1.0).
  Plan equal = Standard();
  for (int k = 0; k < 20; ++k) equal.hits.push_back({static_cast<unsigned short>(k + 40), 100, kPE});
  PlanSlice second = equal.slices[0];
  for (int& h : second.hits) h += 20;
  for (PlanProng& p : second.prongs)
    for (int& h : p.hits) h += 20;
  PlanSlice noise;
  noise.noise = true;
  for (int k = 0; k < 40; ++k) noise.hits.push_back(k);
  equal.slices = {noise, equal.slices[0], second};
  plans.push_back(equal);
  // 2: three planes of 0.1, 0.1 and 0.3 GeV: only the window at plane 0 is tried.
  Plan three;
  PlanSlice s3;
  PlanProng a{{}, TVector3(0, 0, 1)}, b{{}, TVector3(0, 0.6, 0.8)};
  const float pes[] = {25.6f, 25.6f, 76.8f};
  for (int k = 0; k < 12; ++k) {
    const int plane = k / 4;
    three.hits.push_back({static_cast<unsigned short>(plane), static_cast<unsigned short>(100 + k % 4), pes[plane]});
    s3.hits.push_back(k);
    (k % 2 ? a : b).hits.push_back(k);
  }
  s3.prongs = {a, b};
  three.slices = {s3};
  plans.push_back(three);
  // 3: two planes: every window fraction is 1.
  plans.push_back(Standard(12, 2, 42.667f));
  // 4: 25 one-hit prongs; the most energetic is the 23rd, beyond the cap.
  Plan many = Standard(25, 25, kPE);
  many.slices[0].prongs.clear();
  for (int k = 0; k < 25; ++k)
    many.slices[0].prongs.push_back({{k}, TVector3(std::sin(0.1 * k), 0, std::cos(0.1 * k))});
  many.hits[22].pe = 10 * kPE;
  many.hits[7].pe = 3 * kPE;
  many.hits[3].pe = 2 * kPE;
  plans.push_back(many);

  const Result r = RunStudy(plans);
  ASSERT_EQ(r.error, "");
  ASSERT_EQ(r.entries.size(), 4u);
  EXPECT_FLOAT_EQ(r.entries.at(1).f.at("recoVx"), 1.1f);  // slice index 1 of 0, 1, 2
  EXPECT_NEAR(r.entries.at(2).f.at("Efrac_2slides"), 0.4, 1e-6);
  EXPECT_EQ(r.entries.at(2).i.at("Nplanes"), 3);
  EXPECT_FLOAT_EQ(r.entries.at(3).f.at("Efrac_2slides"), 1);
  EXPECT_FLOAT_EQ(r.entries.at(3).f.at("Efrac_6slides"), 1);
  const Entry& m = r.entries.at(4);
  EXPECT_EQ(m.i.at("Nprongs"), 20);
  EXPECT_EQ(m.prongEnergy.size(), 20u);
  EXPECT_FLOAT_EQ(m.f.at("gam1_Ereco"), 0.075f);
  EXPECT_FLOAT_EQ(m.f.at("gam2_Ereco"), 0.05f);
  EXPECT_NEAR(m.f.at("Dtheta"), 0.4, 1e-6);
}

TEST(Mpi0, TruePionRules)
{
  struct Case {
    const char* what;
    std::vector<PlanParticle> particles;
    int hasPi0;
    float epi0, gam1E, gam2Pz;
  };
  const Case cases[] = {
    {"two photons", {{1, 111, 0, 0.6, 0, 0, 0.58}, {2, 22, 1, 0.4, 0, 0.1, 0.38}, {3, 22, 1, 0.2, 0, -0.1, 0.17}},
     1, 0.6f, 0.4f, 0.17f},
    {"the most energetic of two pions",
     {{1, 111, 0, 0.3, 0, 0, 0.25}, {4, 111, 0, 0.9, 0, 0, 0.88}, {2, 22, 4, 0.5, 0, 0, 0.5}, {3, 22, 4, 0.4, 0, 0, 0.4},
      {5, 22, 1, 0.2, 0, 0, 0.2}, {6, 22, 1, 0.1, 0, 0, 0.1}},
     1, 0.9f, 0.5f, 0.4f},
    {"three daughters",
     {{1, 111, 0, 0.6, 0, 0, 0.58}, {2, 22, 1, 0.3, 0, 0, 0.3}, {3, 22, 1, 0.2, 0, 0, 0.2}, {4, 22, 1, 0.1, 0, 0, 0.1}},
     0, -1, -1, -1},
    {"a daughter that is not a photon",
     {{1, 111, 0, 0.6, 0, 0, 0.58}, {2, 22, 1, 0.4, 0, 0, 0.4}, {3, 11, 1, 0.2, 0, 0, 0.2}}, 0, -1, -1, -1},
    {"no pion", {{1, 2212, 0, 1.2, 0, 0, 0.5}}, 0, -1, -1, -1},
    {"a photon the list's energy cut removed",
     {{1, 111, 0, 0.6, 0, 0, 0.58}, {2, 22, 1, 0.59, 0, 0, 0.59}, {3, 22, 1, 0.01, 0, 0, 0.01, false}}, 0, -1, -1, -1},
  };
  std::vector<Plan> plans;
  for (const Case& c : cases) {
    plans.push_back(Standard());
    plans.back().particles = c.particles;
  }
  const Result r = RunStudy(plans, true);
  ASSERT_EQ(r.error, "");
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    SCOPED_TRACE(cases[k].what);
    ASSERT_EQ(r.entries.count(unsigned(k + 1)), 1u);
    const Entry& e = r.entries.at(unsigned(k + 1));
    EXPECT_EQ(e.i.at("HasPi0"), cases[k].hasPi0);
    EXPECT_FLOAT_EQ(e.f.at("Epi0"), cases[k].epi0);
    EXPECT_FLOAT_EQ(e.f.at("gam1E"), cases[k].gam1E);
    EXPECT_FLOAT_EQ(e.f.at("gam2Pz"), cases[k].gam2Pz);
    if (!cases[k].hasPi0) {
      for (const char* n : {"gam1Px", "gam2E"}) EXPECT_EQ(e.f.at(n), -1) << n;
    }
    EXPECT_EQ(r.training[k].at("HasPi0"), float(cases[k].hasPi0));
  }
}

TEST(Mpi0, MissingWeightsFileNamed)
{
  const Result r = RunStudy({Standard()}, false, false);
  EXPECT_NE(r.error.find("pi0BDT_20130114.weights.xml"), std::string::npos) << r.error;
}

// Fixture events: neutral pions with a short muon (the photons' prongs from the truth prong stage) and
// charged pions with protons. The bootstrap classifier books; the pion events are selected with
// HasPi0 and a pair mass near the pion's, the others never claim a pion.
struct FixtureEntry {
  int hasPi0;
  float mreco, mnn, bdt;
};

std::vector<FixtureEntry> RunFixture(bool pions, int events)
{
  namespace fs = std::filesystem;
  const fs::path dir = WorkingDirectory(pions ? "mpi0_fixture_pi0" : "mpi0_fixture_bg", true);
  const RemoveAtEnd cleanup{dir};
  const fs::path here = fs::current_path();
  fs::current_path(dir);
  const std::string generator = pions
    ? "generator: { @table::simfix_generator NParticles: [1, 1] Length: [10, 15] KineticEnergy: [0.05, 0.1] Pi0s: 1 "
      "Pi0KineticEnergy: [0.2, 0.8] }"
    : "generator: { @table::simfix_generator NParticles: [2, 3] PDGs: [211, 2212] Length: [20, 120] "
      "KineticEnergy: [0.1, 0.4] }";
  std::string error;
  testing::internal::CaptureStdout();
  try {
    art::test::TestJob job(R"(#include "Geometry/geometry.fcl"
#include "SimFixtures/simfixtures.fcl"
process_name: T
services: { Geometry: @local::standard_geometry_fd BackTracker: {} TFileService: { fileName: "mpi0.root" }
            Calibrator: { UseTables: false } }
physics: { producers: { )" + generator + R"(
    geantgen: @local::simfix_deposits photrans: @local::simfix_photons calhit: @local::simfix_hits
    slicer: @local::simfix_slicer tracker: { module_type: TruthTrackMaker }
    vertexer: { module_type: TruthProngMaker ProngPDGs: [] } }
  analyzers: { mpi0: { module_type: Mpi0 SliceLabel: "slicer" TrackLabel: "tracker" ProngLabel: "vertexer"
                       InstLabel3D: "" VertexLabel: "vertexer" } }
  p: [generator, geantgen, photrans, calhit, slicer, tracker, vertexer] e: [mpi0]
  trigger_paths: [p] end_paths: [e] })");
    for (int k = 0; k < events; ++k) job.addEvent({1, 1, unsigned(k + 1)});
    job.run();
  }
  catch (const std::exception& e) {
    error = e.what();
  }
  testing::internal::GetCapturedStdout();
  fs::current_path(here);
  EXPECT_EQ(error, "");
  std::vector<FixtureEntry> out;
  std::unique_ptr<TFile> f(TFile::Open((dir / "mpi0.root").c_str()));
  auto* tree = f ? dynamic_cast<TTree*>(f->Get("mpi0/Mpi0")) : nullptr;
  if (!tree) {
    ADD_FAILURE() << "no Mpi0 tree";
    return out;
  }
  FixtureEntry e{};
  tree->SetBranchAddress("HasPi0", &e.hasPi0);
  tree->SetBranchAddress("Mreco", &e.mreco);
  tree->SetBranchAddress("Mnncorr", &e.mnn);
  tree->SetBranchAddress("pi0BDT", &e.bdt);
  for (Long64_t k = 0; k < tree->GetEntries(); ++k) {
    tree->GetEntry(k);
    out.push_back(e);
  }
  return out;
}

#ifdef ONYX_SANITIZE_BUILD
constexpr int kFixtureEvents = 10;
#else
constexpr int kFixtureEvents = 40;
#endif

TEST(Mpi0, FixturePionsAndBackground)
{
  const std::vector<FixtureEntry> pi0 = RunFixture(true, kFixtureEvents);
  ASSERT_GE(pi0.size(), std::size_t(kFixtureEvents / 3)) << "too few selected pion events";
  std::vector<float> masses;
  for (const FixtureEntry& e : pi0) {
    EXPECT_EQ(e.hasPi0, 1);
    masses.push_back(e.mreco);
  }
  std::sort(masses.begin(), masses.end());
  // The fixture's visible energy is about three quarters of a photon's (threshold, attenuation,
  // leakage), so the peak sits below the pion's mass: 0.100 GeV on the 40 events.
  const double median = masses[masses.size() / 2];
  std::printf("fixture pairs: %zu selected of %d, median mass %.4f GeV\n", pi0.size(), kFixtureEvents, median);
  EXPECT_GT(median, 0.07);
  EXPECT_LT(median, 0.16);
  for (const FixtureEntry& e : RunFixture(false, kFixtureEvents)) EXPECT_EQ(e.hasPi0, 0);
}

// The counted arrays for the independent reader (Calibration/test/jsroot_mpi0.expect.json):
// entries of 2, 3 and 20 prongs with energies that are exact in single precision.
TEST(Mpi0, CountedArraysFile)
{
  std::vector<Plan> plans;
  for (int n : {2, 3, 20}) {
    Plan p = Standard(20, 20, 32);  // 0.03125 GeV a hit
    p.slices[0].prongs.clear();
    for (int k = 0; k < n; ++k) {
      PlanProng prong{{}, TVector3(std::sin(0.1 * k), 0, std::cos(0.1 * k))};
      for (int h = k; h < 20; h += n) prong.hits.push_back(h);
      p.slices[0].prongs.push_back(prong);
    }
    plans.push_back(p);
  }
  std::filesystem::create_directories(MPI0_JSROOT_DIR);
  const Result r = RunStudy(plans, false, true, std::string(MPI0_JSROOT_DIR) + "/mpi0.root");
  ASSERT_EQ(r.error, "");
  ASSERT_EQ(r.entries.size(), 3u);
  EXPECT_EQ(r.entries.at(2).prongEnergy, (std::vector<float>{0.21875f, 0.21875f, 0.1875f}));
}

}  // namespace
