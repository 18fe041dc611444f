// Two-photon mass of neutral-pion candidates: per event the largest slice with exactly one
// vertex and at least two three-dimensional prongs from it; the two most energetic prongs are
// the photons. One "Mpi0" entry per selected event with the pair's mass, the slice's shower
// shape, the classifier score and the network's mass estimate; on simulation the true pion and
// its photons. The slice and prong sums are the variable library's (RecVarPID/func), so the
// shower shape here and in the electron identifier cannot drift apart.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "Calibrator/Calibrator.h"
#include "CalibrationUtil/NNfunction.h"
#include "MCCheater/BackTracker.h"
#include "RecVarPID/RvpFill.h"
#include "RecVarPID/func/SliceVariables.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Track.h"
#include "RecoBase/Vertex.h"
#include "Simulation/Particle.h"
#include "TMVA/Reader.h"
#include "TTree.h"
#include "TVector3.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace Pelk {

class Mpi0 : public art::EDAnalyzer {
public:
  explicit Mpi0(const fhicl::ParameterSet& pset);
  void analyze(const art::Event& evt) override;
  void beginJob() override;
  void reconfigure(const fhicl::ParameterSet& pset);

private:
  static constexpr int kMaxProngs = 20;
  static constexpr const char* kWeightsFile = "pi0BDT_20130114.weights.xml";
  static constexpr const char* kMethod = "BDT method";

  void FindTruePion();

  std::string fSliceLabel, fTrackLabel, fProngLabel, fInstLabel3D, fVertexLabel;
  // Optional: the classifier's inputs and HasPi0 per entry, for training ("" = off).
  std::string fTrainingTree;

  // One reader per module: booking the same method twice in one reader is refused.
  std::unique_ptr<TMVA::Reader> fReader;
  float fInputs[15] = {};
  TTree* fTree = nullptr;
  TTree* fTraining = nullptr;

  float recoVx, recoVy, recoVz;
  int HasPi0;
  float Epi0, gam1E, gam1Px, gam1Py, gam1Pz, gam2E, gam2Px, gam2Py, gam2Pz;
  int Ncells, Nplanes;
  float recoE, E40planes, Efrac_20planes, Efrac_40planes;
  float Efrac_2slides, Efrac_4slides, Efrac_6slides, Efrac_2sigma, Efrac_4sigma, Efrac_6sigma;
  float EDxDy, E2Dx2Dy2, Nmip, Fmip;
  int Nprongs;
  float Ebalance, Dphi, Dtheta, Mreco, Mnncorr;
  float gam1_Ereco, gam2_Ereco, gam1_ncells, gam2_ncells;
  float prongEnergy[kMaxProngs], prongPhi[kMaxProngs], prongTheta[kMaxProngs];
  int prongNCells[kMaxProngs];
  float pi0BDT;
};

namespace {
const char* const kInputNames[15] = {"_ncells",       "_energy",   "_ltrack", "_nmip",     "_efrac_slide2",
                                     "_efrac_slide6", "_efrac_2sigma", "_dphi", "_dtheta", "_ebalance",
                                     "_mreco",        "_Eg1",      "_Eg2",    "_Ng1",      "_Ng2"};
}  // namespace

Mpi0::Mpi0(const fhicl::ParameterSet& pset) : art::EDAnalyzer(pset)
{
  std::cout << "Pelk::Mpi0::Mpi0(const fhicl::ParameterSet&)" << std::endl;
  reconfigure(pset);
}

void Mpi0::reconfigure(const fhicl::ParameterSet& pset)
{
  fSliceLabel = pset.get<std::string>("SliceLabel");
  fTrackLabel = pset.get<std::string>("TrackLabel");
  fProngLabel = pset.get<std::string>("ProngLabel");
  fInstLabel3D = pset.get<std::string>("InstLabel3D");
  fVertexLabel = pset.get<std::string>("VertexLabel");
  fTrainingTree = pset.get<std::string>("TrainingTree", "");
}

void Mpi0::beginJob()
{
  fReader = std::make_unique<TMVA::Reader>("");
  for (int i = 0; i < 15; ++i) fReader->AddVariable(kInputNames[i], &fInputs[i]);
  try {
    if (!fReader->BookMVA(kMethod, kWeightsFile)) throw std::runtime_error("the reader refused it");
  }
  catch (const std::exception& e) {
    throw cet::exception("Mpi0") << "cannot book \"" << kMethod << "\" from the weights file \"" << kWeightsFile
                                 << "\" of the working directory: " << e.what() << "\n";
  }

  art::ServiceHandle<art::TFileService> tfs;
  fTree = tfs->make<TTree>("Mpi0", "Reconstruct pi0 mass");
  const auto F = [&](const char* name, float* a) { fTree->Branch(name, a, (std::string(name) + "/F").c_str(), 32000); };
  const auto I = [&](const char* name, int* a) { fTree->Branch(name, a, (std::string(name) + "/I").c_str(), 32000); };
  F("recoVx", &recoVx);
  F("recoVy", &recoVy);
  F("recoVz", &recoVz);
  I("HasPi0", &HasPi0);
  F("Epi0", &Epi0);
  F("gam1E", &gam1E);
  F("gam1Px", &gam1Px);
  F("gam1Py", &gam1Py);
  F("gam1Pz", &gam1Pz);
  F("gam2E", &gam2E);
  F("gam2Px", &gam2Px);
  F("gam2Py", &gam2Py);
  F("gam2Pz", &gam2Pz);
  I("Ncells", &Ncells);
  I("Nplanes", &Nplanes);
  F("recoE", &recoE);
  F("E40planes", &E40planes);
  F("Efrac_20planes", &Efrac_20planes);
  F("Efrac_40planes", &Efrac_40planes);
  F("Efrac_2slides", &Efrac_2slides);
  F("Efrac_4slides", &Efrac_4slides);
  F("Efrac_6slides", &Efrac_6slides);
  F("Efrac_2sigma", &Efrac_2sigma);
  F("Efrac_4sigma", &Efrac_4sigma);
  F("Efrac_6sigma", &Efrac_6sigma);
  F("EDxDy", &EDxDy);
  F("E2Dx2Dy2", &E2Dx2Dy2);
  F("Nmip", &Nmip);
  F("Fmip", &Fmip);
  I("Nprongs", &Nprongs);
  F("Ebalance", &Ebalance);
  F("Dphi", &Dphi);
  F("Dtheta", &Dtheta);
  F("Mreco", &Mreco);
  F("Mnncorr", &Mnncorr);
  F("gam1_Ereco", &gam1_Ereco);
  F("gam2_Ereco", &gam2_Ereco);
  F("gam1_ncells", &gam1_ncells);
  F("gam2_ncells", &gam2_ncells);
  fTree->Branch("prongEnergy", prongEnergy, "prongEnergy[Nprongs]/F", 32000);
  fTree->Branch("prongPhi", prongPhi, "prongPhi[Nprongs]/F", 32000);
  fTree->Branch("prongTheta", prongTheta, "prongTheta[Nprongs]/F", 32000);
  fTree->Branch("prongNCells", prongNCells, "prongNCells[Nprongs]/I", 32000);
  F("pi0BDT", &pi0BDT);

  if (!fTrainingTree.empty()) {
    fTraining = tfs->make<TTree>(fTrainingTree.c_str(), "pi0 classifier inputs");
    for (int i = 0; i < 15; ++i)
      fTraining->Branch(kInputNames[i], &fInputs[i], (std::string(kInputNames[i]) + "/F").c_str(), 32000);
    fTraining->Branch("HasPi0", &HasPi0, "HasPi0/I", 32000);
  }
}

// The highest-energy primary neutral pion; HasPi0 when it decays to exactly two photons.
void Mpi0::FindTruePion()
{
  HasPi0 = 0;
  Epi0 = gam1E = gam1Px = gam1Py = gam1Pz = gam2E = gam2Px = gam2Py = gam2Pz = -1;
  art::ServiceHandle<cheat::BackTracker> bt;
  const sim::ParticleNavigator& nav = bt->ParticleNavigator();
  const sim::Particle* pion = nullptr;
  double best = -99;
  for (int i = 0; i < nav.NumberOfPrimaries(); ++i) {
    const sim::Particle* p = nav.Primary(i);
    if (p && p->PdgCode() == 111 && p->E() > best) {
      best = p->E();
      pion = p;
    }
  }
  if (!pion || pion->NumberDaughters() != 2) return;
  // A daughter below the list's energy cut is not held: the decay is then not known.
  const auto held = [&](int id) -> const sim::Particle* {
    const auto it = nav.find(id);
    return it == nav.end() ? nullptr : it->second;
  };
  const sim::Particle* g1 = held(pion->Daughter(0));
  const sim::Particle* g2 = held(pion->Daughter(1));
  if (!g1 || !g2 || g1->PdgCode() != 22 || g2->PdgCode() != 22) return;
  HasPi0 = 1;
  Epi0 = pion->E();
  gam1E = g1->E();
  gam1Px = g1->Px();
  gam1Py = g1->Py();
  gam1Pz = g1->Pz();
  gam2E = g2->E();
  gam2Px = g2->Px();
  gam2Py = g2->Py();
  gam2Pz = g2->Pz();
}

void Mpi0::analyze(const art::Event& evt)
{
  art::Handle<std::vector<rb::Cluster>> slices;
  evt.getByLabel(fSliceLabel, slices);
  if (!slices.isValid()) return;
  int slice = -1;
  for (std::size_t i = 0; i < slices->size(); ++i) {
    const rb::Cluster& s = (*slices)[i];
    if (s.IsNoise()) continue;
    if (slice < 0 || s.NCell() > (*slices)[slice].NCell()) slice = int(i);
  }
  if (slice < 0) return;

  const art::FindManyP<rb::Vertex> fmVertex(slices, evt, fVertexLabel);
  if (!fmVertex.isValid()) return;
  const std::vector<art::Ptr<rb::Vertex>> vertices = fmVertex.at(slice);
  if (vertices.size() != 1) return;
  const art::Ptr<rb::Vertex>& vertex = vertices[0];
  recoVx = vertex->GetX();
  recoVy = vertex->GetY();
  recoVz = vertex->GetZ();

  FindTruePion();

  double longest = 0;
  const art::FindManyP<rb::Track> fmTrack(slices, evt, fTrackLabel);
  if (fmTrack.isValid())
    for (const art::Ptr<rb::Track>& t : fmTrack.at(slice))
      if (t->TotalLength() > longest) longest = t->TotalLength();

  art::ServiceHandle<calib::Calibrator> cal;
  const rvp::CalibrateHit calibrate = [&](const art::Ptr<rb::CellHit>& h, double w) {
    return cal->MakeRecoHit(*h, w);
  };
  rvp::RvpSlice in = rvp::MakeRvpSlice((*slices)[slice], calibrate, nullptr);
  in.longestTrackLength = longest;
  in.hasVertex = true;
  const std::vector<art::Ptr<rb::Vertex>> one{vertex};
  const art::FindManyP<rb::Track> fmProng(one, evt, fProngLabel);
  if (fmProng.isValid()) {
    for (const art::Ptr<rb::Track>& p : fmProng.at(0)) in.prongs.push_back(rvp::MakeRvpProng(*p, calibrate));
  } else {
    // The road's fuzzy prongs are rb::Prongs associated under their 3-D instance.
    const art::FindManyP<rb::Prong> fmFuzzy(one, evt, art::InputTag(fProngLabel, fInstLabel3D));
    if (fmFuzzy.isValid())
      for (const art::Ptr<rb::Prong>& p : fmFuzzy.at(0)) in.prongs.push_back(rvp::MakeRvpProng(*p, calibrate));
  }
  const rvp::SliceVariables v = rvp::ComputeSliceVariables(in);
  const int nprongs = int(v.prongs3D.size());

  if (!(v.recoE >= 0.1 && v.recoE <= 1.5 && in.nCells >= 10 && in.nCells <= 100 && in.nPlanes <= 140 &&
        longest <= 400 && nprongs >= 2))
    return;

  Ncells = int(in.nCells);
  Nplanes = int(in.nPlanes);
  recoE = v.recoE;
  E40planes = v.e40;
  Efrac_20planes = v.e20 / v.recoE;
  Efrac_40planes = v.e40 / v.recoE;
  Efrac_2slides = v.frac2;
  Efrac_4slides = v.frac4;
  Efrac_6slides = v.frac6;
  Efrac_2sigma = v.road20 / v.recoE;
  Efrac_4sigma = v.road40 / v.recoE;
  Efrac_6sigma = v.road60 / v.recoE;
  EDxDy = v.edxdy;
  E2Dx2Dy2 = v.e2dx2dy2;
  Nmip = v.nMip;
  Fmip = v.Fmip();

  Nprongs = std::min(nprongs, kMaxProngs);  // the variable library keeps the first 20 already
  for (int i = 0; i < Nprongs; ++i) {
    const rvp::RvpProng& p = in.prongs[v.prongs3D[i]];
    prongEnergy[i] = p.energy;
    prongPhi[i] = p.phi;
    prongTheta[i] = p.theta;
    prongNCells[i] = int(p.nCells);
  }
  const rvp::RvpProng& g1 = in.prongs[v.prongs3D[v.lead1]];
  const rvp::RvpProng& g2 = in.prongs[v.prongs3D[v.lead2]];
  const TVector3 d1(g1.dir[0], g1.dir[1], g1.dir[2]), d2(g2.dir[0], g2.dir[1], g2.dir[2]);
  const TVector3 p = g1.energy * d1 + g2.energy * d2;
  const double e = g1.energy + g2.energy;
  const double m2 = e * e - p.Mag2();
  gam1_Ereco = g1.energy;
  gam2_Ereco = g2.energy;
  gam1_ncells = g1.nCells;
  gam2_ncells = g2.nCells;
  Ebalance = v.balance;
  Dphi = v.dphi;
  Dtheta = d1.Angle(d2);
  Mreco = m2 < 0 ? -std::sqrt(-m2) : std::sqrt(m2);

  const float inputs[15] = {float(Ncells),       recoE,    float(longest), Nmip,     Efrac_2slides,
                            Efrac_6slides,       Efrac_2sigma, Dphi,     Dtheta,   Ebalance,
                            Mreco,               gam1_Ereco, gam2_Ereco, gam1_ncells, gam2_ncells};
  for (int i = 0; i < 15; ++i) fInputs[i] = inputs[i];
  if (fTraining) fTraining->Fill();
  pi0BDT = fReader->EvaluateMVA(kMethod);

  double nnIn[4] = {gam1_Ereco, gam2_Ereco, recoE, Dtheta};
  Mnncorr = NNfunction().Value(0, nnIn);
  fTree->Fill();
}

}  // namespace Pelk

DEFINE_ART_MODULE(Pelk::Mpi0)
