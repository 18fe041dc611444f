// The beam-parent tree "Xbeam": one entry per event for its largest non-noise slice: vertex, the
// shape and prong variables (its own preselection and three-dimensional tracks), and for
// simulation the matched interaction, the hadron that left the target (flux record) and the
// primary neutral pions decaying into two photons inside the detector box; every branch starts
// each event at its default; "hTotalPOT" at the end (docs/nc-analysis.md).
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "Calibrator/Calibrator.h"
#include "Geometry/Geometry.h"
#include "MCCheater/BackTracker.h"
#include "NCAna/SliceTree.h"
#include "NCAna/StudyInputs.h"
#include "NCAna/TruthBlock.h"
#include "RecVarPID/RvpFill.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Track.h"
#include "RecoBase/Vertex.h"
#include "Simulation/Particle.h"
#include "TTree.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Principal/SubRun.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace ncs {

// The data members double as the tree's buffers: beginJob gives their addresses to the branches,
// analyze resets them, lets Truth and Reco overwrite what they can, and fills the tree once.
// Settings are read in the constructor through reconfigure, and the exposure is summed over
// subruns until endJob writes it.
class Xbeam : public art::EDAnalyzer {
public:
  explicit Xbeam(const fhicl::ParameterSet& p);
  void beginJob() override;
  void analyze(const art::Event& evt) override;
  void reconfigure(const fhicl::ParameterSet& p);
  void endSubRun(const art::SubRun& sr) override;
  void endJob() override;
  /// An ordering of particles by energy at their first point (not used by the steps).
  static bool isTrueEnergyGreater(const sim::Particle* p1, const sim::Particle* p2) { return p1->E(0) > p2->E(0); }

private:
  static constexpr int kPions = 50;
  rb::RecoHit MakeRecoHit(const art::Ptr<rb::CellHit>& hit, double w) const { return fCal->MakeRecoHit(*hit, w); }
  void Reset();
  void Truth(const art::Event& evt, const art::Ptr<rb::Cluster>& slice);
  void Reco(const art::Event& evt, const rb::Cluster& slice, const std::vector<art::Ptr<rb::Track>>& tracks,
            const art::Ptr<rb::Vertex>& vertex);

  // Summed across subruns, so it is cleared in beginJob and not in Reset.
  double fTotalPOT = 0;
  std::string fSliceLabel, fKTrackLabel, fProngLabel, fInstLabel3D, fInstLabel2D, fMCFluxLabel, fVertexLabel,
      fCellHitLabel;
  // Nonzero switches on the truth step and the exposure sum; the reconstruction runs either way.
  int isMC = 0;
  TTree* _otree = nullptr;
  art::ServiceHandle<calib::Calibrator> fCal;

  // hasTrueInfo is -1 when Truth did not get as far as the parent lookup, 0 when the interaction
  // or flux list is empty and 1 when both have entries; it does not say that a parent was found.
  // nu_origPDG and the meson values come from that lookup, sl_origPDG from the associated flux
  // record.
  int hasTrueInfo, nu_origPDG, mesonPDG;
  float mesonPx, mesonPy, mesonPz;
  float sl_truePt, sl_truePx, sl_truePy, sl_truePz, sl_trueE, sl_trueTheta;
  int sl_ccnc, sl_PDG, sl_origPDG, sl_mode;
  // One byte wide to agree with the /B leaf type in beginJob.
  char sl_isQE;
  int sl_intType, sl_hitNucl;
  float sl_HadX, sl_HadY, sl_HadW, sl_qsqr;
  // Both are -1 until Truth runs, then 0 or 1; hasFlux stays -1 when no interaction matches the
  // slice.
  int SlNeuMatched, hasFlux;
  float sl_Vx, sl_Vy, sl_Vz;
  int sl_lepPDG;
  float sl_lepPx, sl_lepPy, sl_lepPz, sl_lepE;
  int Npi0;
  float pi0E[kPions], pi0Vx[kPions], pi0Vy[kPions], pi0Vz[kPions];
  float gam1E[kPions], gam1Px[kPions], gam1Py[kPions], gam1Pz[kPions];
  float gam2E[kPions], gam2Px[kPions], gam2Py[kPions], gam2Pz[kPions];
  // For these flags -1 means the step was not reached, while 0 means it was reached and the answer
  // is no; Nvertex is a count with the same -1.
  int hasSlice, hasVertex, hasOneVertex, Nvertex, passPre;
  int NKtracks3D;
  float trackEnergy[SliceTree::kTracks], trackLength[SliceTree::kTracks], trackPhi[SliceTree::kTracks],
      trackTheta[SliceTree::kTracks], trackEnergyXView[SliceTree::kTracks], trackEnergyYView[SliceTree::kTracks];
  int trackNCells[SliceTree::kTracks], trackNCellsXView[SliceTree::kTracks], trackNCellsYView[SliceTree::kTracks];
  SliceTree fT;
};

Xbeam::Xbeam(const fhicl::ParameterSet& p) : art::EDAnalyzer(p)
{
  mf::LogInfo("Xbeam") << "ncs::Xbeam::Xbeam(const fhicl::ParameterSet&)\n";
  reconfigure(p);
  Reset();
}

// None of the settings has a default here, so a missing one raises the parameter set's exception
// while the module is being constructed.
void Xbeam::reconfigure(const fhicl::ParameterSet& p)
{
  fSliceLabel = p.get<std::string>("SliceLabel");
  fKTrackLabel = p.get<std::string>("KTrackLabel");
  fProngLabel = p.get<std::string>("ProngLabel");
  fInstLabel3D = p.get<std::string>("InstLabel3D");
  fInstLabel2D = p.get<std::string>("InstLabel2D");
  fMCFluxLabel = p.get<std::string>("MCFluxLabel");
  fCellHitLabel = p.get<std::string>("CellHitLabel");
  fVertexLabel = p.get<std::string>("VertexLabel");
  isMC = p.get<int>("MCevts");
}

// Each event must start here, since Truth and Reco can return early and then write only part of
// the members. Arrays are refilled to full capacity, not to the last count, so no entry of an
// earlier event survives in the buffers.
void Xbeam::Reset()
{
  auto fill = [](auto* a, int n, auto v) { std::fill(a, a + n, v); };
  hasTrueInfo = nu_origPDG = mesonPDG = -1;
  mesonPx = mesonPy = mesonPz = 0;
  sl_truePt = sl_truePx = sl_truePy = sl_truePz = sl_trueE = sl_trueTheta = 0;
  sl_ccnc = sl_PDG = sl_origPDG = sl_mode = -1;
  sl_isQE = 0;
  sl_intType = sl_hitNucl = -1;
  sl_HadX = sl_HadY = sl_HadW = sl_qsqr = -1;
  SlNeuMatched = hasFlux = -1;
  // -999 lies outside the detector box, where 0 or -1 could be a real coordinate.
  sl_Vx = sl_Vy = sl_Vz = -999;
  sl_lepPDG = -1;
  sl_lepPx = sl_lepPy = sl_lepPz = sl_lepE = 0;
  Npi0 = 0;
  fill(pi0E, kPions, 0.f);
  for (float* a : {pi0Vx, pi0Vy, pi0Vz}) fill(a, kPions, -999.f);
  for (float* a : {gam1E, gam1Px, gam1Py, gam1Pz, gam2E, gam2Px, gam2Py, gam2Pz}) fill(a, kPions, 0.f);
  hasSlice = hasVertex = hasOneVertex = Nvertex = passPre = -1;
  NKtracks3D = 0;
  for (float* a : {trackEnergy, trackLength, trackPhi, trackTheta, trackEnergyXView, trackEnergyYView})
    fill(a, SliceTree::kTracks, -1.f);
  for (int* a : {trackNCells, trackNCellsXView, trackNCellsYView}) fill(a, SliceTree::kTracks, -1);

  SliceTree& t = fT;
  t.recoVx = t.recoVy = t.recoVz = -999;
  t.goodcells = 0;
  for (float* a : {t.Xcell, t.Ycell, t.Zcell, t.ecell, t.cellPECorr}) fill(a, SliceTree::kCells, -1.f);
  for (int* a : {t.inXVIEW, t.cellPlane}) fill(a, SliceTree::kCells, -1);
  t.NKtracks = 0;
  t.KtrackLength = 0;
  t.KtrackNcells = 0;
  t.KtrackEnergy = 0;
  t.KtrackNcells_ratio = t.KtrackEnergy_ratio = -1;
  t.KtrackNplanes = -1;
  t.KtrackPhi = t.KtrackTheta = -1;
  t.KtrackStartX = t.KtrackStartY = t.KtrackStartZ = t.KtrackStopX = t.KtrackStopY = t.KtrackStopZ = -999;
  t.Ncells = t.Nplanes = 0;
  t.recoE = 0;
  for (float* a : {t.PlaneEnergy, t.PlaneDedx, t.PlaneZcell}) fill(a, SliceTree::kPlanes, 0.f);
  fill(t.PlaneNcells, SliceTree::kPlanes, 0);
  t.MinPlane = 0;
  t.E40planes = t.Efrac_20planes = t.Efrac_40planes = -1;
  t.Efrac_2slides = t.Efrac_4slides = t.Efrac_6slides = -1;
  t.Efrac_2sigma = t.Efrac_4sigma = t.Efrac_6sigma = -1;
  fill(t.Eiso, 10, -1.f);
  t.Nmip = t.Fmip = -1;
  t.Nprongs = -1;
  t.Ebalance = t.Dphi = -1;
  for (float* a : {t.prongEnergy, t.prongPhi, t.prongTheta, t.prongEnergyXView, t.prongEnergyYView, t.prongEnergy2D})
    fill(a, SliceTree::kProngs, -1.f);
  for (int* a : {t.prongNCells, t.prongNCellsXView, t.prongNCellsYView, t.prong2DInXView, t.prongNCells2D})
    fill(a, SliceTree::kProngs, -1);
  t.Nprongs2D = -1;
  t.Ebalance2D = -1;
}

void Xbeam::beginJob()
{
  fTotalPOT = 0;
  art::ServiceHandle<art::TFileService> tfs;
  _otree = tfs->make<TTree>("Xbeam", "Xbeam particle");
  TTree& t = *_otree;
  // The helpers build the leaf description from the branch name, for example "sl_trueE/F" for one
  // float; 32000 is the buffer size in bytes.
  auto F = [&t](const char* name, float* a) { t.Branch(name, a, (std::string(name) + "/F").c_str(), 32000); };
  auto I = [&t](const char* name, int* a) { t.Branch(name, a, (std::string(name) + "/I").c_str(), 32000); };
  // Here n names the branch that holds the length: "pi0E[Npi0]/F" writes Npi0 floats per entry.
  // That count branch has to exist before the array branch is made, as the tree looks the name up
  // at once.
  auto FA = [&t](const char* name, float* a, const char* n) {
    t.Branch(name, a, (std::string(name) + "[" + n + "]/F").c_str(), 32000);
  };
  auto IA = [&t](const char* name, int* a, const char* n) {
    t.Branch(name, a, (std::string(name) + "[" + n + "]/I").c_str(), 32000);
  };
  auto S = [&t, this](const std::string& name) { fT.Declare(t, name); };
  S("recoVx"); S("recoVy"); S("recoVz");
  I("hasTrueInfo", &hasTrueInfo); I("nu_origPDG", &nu_origPDG); I("mesonPDG", &mesonPDG);
  F("mesonPx", &mesonPx); F("mesonPy", &mesonPy); F("mesonPz", &mesonPz);
  F("sl_truePt", &sl_truePt); F("sl_truePx", &sl_truePx); F("sl_truePy", &sl_truePy); F("sl_truePz", &sl_truePz);
  F("sl_trueE", &sl_trueE); F("sl_trueTheta", &sl_trueTheta);
  I("sl_ccnc", &sl_ccnc); I("sl_PDG", &sl_PDG); I("sl_origPDG", &sl_origPDG); I("sl_mode", &sl_mode);
  t.Branch("sl_isQE", &sl_isQE, "sl_isQE/B", 32000);
  I("sl_intType", &sl_intType); I("sl_hitNucl", &sl_hitNucl);
  F("sl_HadX", &sl_HadX); F("sl_HadY", &sl_HadY); F("sl_HadW", &sl_HadW); F("sl_qsqr", &sl_qsqr);
  I("SlNeuMatched", &SlNeuMatched); I("hasFlux", &hasFlux);
  F("sl_Vx", &sl_Vx); F("sl_Vy", &sl_Vy); F("sl_Vz", &sl_Vz);
  I("sl_lepPDG", &sl_lepPDG);
  F("sl_lepPx", &sl_lepPx); F("sl_lepPy", &sl_lepPy); F("sl_lepPz", &sl_lepPz); F("sl_lepE", &sl_lepE);
  I("Npi0", &Npi0);
  FA("pi0E", pi0E, "Npi0"); FA("pi0Vx", pi0Vx, "Npi0"); FA("pi0Vy", pi0Vy, "Npi0"); FA("pi0Vz", pi0Vz, "Npi0");
  FA("gam1E", gam1E, "Npi0"); FA("gam1Px", gam1Px, "Npi0"); FA("gam1Py", gam1Py, "Npi0"); FA("gam1Pz", gam1Pz, "Npi0");
  FA("gam2E", gam2E, "Npi0"); FA("gam2Px", gam2Px, "Npi0"); FA("gam2Py", gam2Py, "Npi0"); FA("gam2Pz", gam2Pz, "Npi0");
  I("hasSlice", &hasSlice); I("hasVertex", &hasVertex); I("hasOneVertex", &hasOneVertex); I("Nvertex", &Nvertex);
  I("passPre", &passPre);
  for (const char* n : {"goodcells", "Xcell", "Ycell", "Zcell", "ecell", "cellPECorr", "inXVIEW", "cellPlane",
                        "NKtracks", "KtrackLength", "KtrackNcells", "KtrackEnergy", "KtrackNcells_ratio",
                        "KtrackEnergy_ratio", "KtrackNplanes", "KtrackPhi", "KtrackTheta", "KtrackStartX",
                        "KtrackStartY", "KtrackStartZ", "KtrackStopX", "KtrackStopY", "KtrackStopZ"})
    S(n);
  I("NKtracks3D", &NKtracks3D);
  FA("trackEnergy", trackEnergy, "NKtracks3D"); FA("trackLength", trackLength, "NKtracks3D");
  FA("trackPhi", trackPhi, "NKtracks3D"); FA("trackTheta", trackTheta, "NKtracks3D");
  FA("trackEnergyXView", trackEnergyXView, "NKtracks3D"); FA("trackEnergyYView", trackEnergyYView, "NKtracks3D");
  IA("trackNCells", trackNCells, "NKtracks3D"); IA("trackNCellsXView", trackNCellsXView, "NKtracks3D");
  IA("trackNCellsYView", trackNCellsYView, "NKtracks3D");
  for (const char* n : {"Ncells", "Nplanes", "recoE", "PlaneEnergy", "PlaneNcells", "PlaneDedx", "PlaneZcell",
                        "MinPlane", "E40planes", "Efrac_20planes", "Efrac_40planes", "Efrac_2slides", "Efrac_4slides",
                        "Efrac_6slides", "Efrac_2sigma", "Efrac_4sigma", "Efrac_6sigma"})
    S(n);
  for (int k = 1; k <= 10; ++k) S("Eiso_" + std::to_string(k));
  for (const char* n : {"Nmip", "Fmip", "Nprongs", "Ebalance", "Dphi", "prongEnergy", "prongPhi", "prongTheta",
                        "prongEnergyXView", "prongEnergyYView", "prongNCells", "prongNCellsXView", "prongNCellsYView",
                        "Nprongs2D", "prong2DInXView", "prongEnergy2D", "prongNCells2D", "Ebalance2D"})
    S(n);
}

// Works in three parts: the matched interaction, the pions in the box, and the beam parent. The
// last two are reached only with a match, so without one Npi0 stays 0 and hasTrueInfo -1.
void Xbeam::Truth(const art::Event& evt, const art::Ptr<rb::Cluster>& slice)
{
  art::ServiceHandle<cheat::BackTracker> bt;
  const auto matches = bt->SliceToNeutrinoInteractions(slice, AllHits(evt, fCellHitLabel), false);
  if (matches.empty()) {
    SlNeuMatched = 0;
    std::cout << "There is no matched interaction to selected slice." << std::endl;
    return;
  }
  SlNeuMatched = 1;
  const art::Ptr<simb::MCTruth>& truth = matches.front().neutrinoInt;
  bool found = false;
  const simb::MCFlux flux = FluxOf(evt, truth, fMCFluxLabel, found);
  hasFlux = found ? 1 : 0;
  if (!found) std::cout << "There is no assoicated neutrino intereaction !" << std::endl;
  const simb::MCNeutrino& nu = truth->GetNeutrino();
  const simb::MCParticle& n = nu.Nu();
  sl_trueE = n.E(0);
  sl_truePx = n.Px(0);
  sl_truePy = n.Py(0);
  sl_truePz = n.Pz(0);
  sl_truePt = nu.Pt();
  sl_trueTheta = nu.Theta();
  sl_ccnc = nu.CCNC();
  sl_PDG = n.PdgCode();
  // Without an associated record this is the default record's value, so hasFlux has to be read
  // first.
  sl_origPDG = flux.fntype;
  sl_mode = nu.Mode();
  sl_isQE = IsQE(nu.InteractionType()) ? 1 : 0;
  sl_intType = nu.InteractionType();
  sl_hitNucl = nu.HitNuc();
  sl_HadX = nu.X();
  sl_HadY = nu.Y();
  sl_HadW = nu.W();
  sl_qsqr = nu.QSqr();
  sl_Vx = n.Vx(0);
  sl_Vy = n.Vy(0);
  sl_Vz = n.Vz(0);
  const simb::MCParticle& lep = nu.Lepton();
  sl_lepPDG = lep.PdgCode();
  // Point 0 exists only if the lepton has a trajectory; otherwise its energy and momentum keep the
  // zeros from Reset while the code is still stored.
  if (lep.NumberTrajectoryPoints()) {
    sl_lepE = lep.E(0);
    sl_lepPx = lep.Px(0);
    sl_lepPy = lep.Py(0);
    sl_lepPz = lep.Pz(0);
  }

  const std::vector<BoxPion> pions = PionsInBox(bt->ParticleNavigator());
  // With 53 pions the first 50 are kept. Index i is the same pion in each of the arrays, so
  // gam1E[i] and gam2E[i] belong to its two photons.
  Npi0 = std::min(int(pions.size()), kPions);
  for (int i = 0; i < Npi0; ++i) {
    const BoxPion& p = pions[i];
    pi0E[i] = p.pion->E(0);
    pi0Vx[i] = p.pion->Vx(0);
    pi0Vy[i] = p.pion->Vy(0);
    pi0Vz[i] = p.pion->Vz(0);
    gam1E[i] = p.gam1->E(0), gam1Px[i] = p.gam1->Px(0), gam1Py[i] = p.gam1->Py(0), gam1Pz[i] = p.gam1->Pz(0);
    gam2E[i] = p.gam2->E(0), gam2Px[i] = p.gam2->Px(0), gam2Py[i] = p.gam2->Py(0), gam2Pz[i] = p.gam2->Pz(0);
  }

  // Beam parent: the flux record of every interaction identical to the matched one (the last wins).
  const auto truths = evt.getValidHandle<std::vector<simb::MCTruth>>(fMCFluxLabel);
  // Both lists are read under one label and paired by position: entry k of the fluxes is taken as
  // the record of interaction k. A missing product raises an exception, whereas an empty one only
  // sets hasTrueInfo to 0.
  const auto fluxes = evt.getValidHandle<std::vector<simb::MCFlux>>(fMCFluxLabel);
  if (truths->empty() || fluxes->empty()) {
    hasTrueInfo = 0;
    return;
  }
  hasTrueInfo = 1;
  int matched = 0;
  // If positions 0 and 2 are identical, record 2 overwrites record 0 and matched ends at 2; with
  // no usable position the parent keeps its Reset values and hasTrueInfo is still 1.
  for (std::size_t k : IdenticalInteractions(*truths, nu)) {
    if (k >= fluxes->size()) continue;  // no flux record at that position
    const simb::MCFlux& f = (*fluxes)[k];
    nu_origPDG = f.fntype;
    mesonPDG = f.ftptype;
    mesonPx = f.ftpx;
    mesonPy = f.ftpy;
    mesonPz = f.ftpz;
    ++matched;
  }
  if (matched == 0) std::cout << "no matched interaction." << std::endl;
  if (matched > 1) std::cout << "more than one matched interaction." << std::endl;
}

// Computes the slice variables twice: first from the slice alone for the preselection, then with
// the vertex, longest track and prongs added to s. Prongs are read only for slices that pass.
void Xbeam::Reco(const art::Event& evt, const rb::Cluster& slice, const std::vector<art::Ptr<rb::Track>>& trackPtrs,
                 const art::Ptr<rb::Vertex>& vertex)
{
  const geo::GeometryBase& geom = *art::ServiceHandle<geo::Geometry>();
  const rvp::CalibrateHit calibrate = [this](const art::Ptr<rb::CellHit>& h, double w) { return MakeRecoHit(h, w); };
  const std::vector<rvp::RvpTrack> tracks = RvpTracks(trackPtrs);
  const int longest = rvp::LongestTrack(tracks, true);
  // A slice without such a track counts as length 0 and so cannot fail the length cut.
  const double longestLength = longest >= 0 ? tracks[longest].length : 0;
  rvp::RvpSlice s = rvp::MakeRvpSlice(slice, calibrate, &geom);
  const rvp::SliceVariables pass = rvp::ComputeSliceVariables(s);
  // Boundary values fail, except an extent of exactly 139 planes.
  if (!(pass.recoE > 0.1 && s.nCells > 10 && s.nCells < 300 && s.nPlanes <= 139 && longestLength < 400)) {
    // Cell counts of 10 and 300 end here, while 11 and 299 pass that cut. The test is a negated
    // conjunction, so a NaN energy or length is rejected too. Nprongs becomes 0 in place of -1,
    // which tells a rejected slice from one that never came to the preselection.
    passPre = fT.goodcells = fT.Nplanes = fT.Nprongs = fT.Nprongs2D = 0;
    return;
  }
  passPre = 1;
  fT.FillSlice(s, pass);
  if (longest >= 0)
    fT.FillLongestTrack(tracks, longest);
  else {  // no three-dimensional track: nothing recorded beyond the zero length
    fT.KtrackNcells_ratio = fT.KtrackEnergy_ratio = 0;
  }
  fT.NKtracks = int(tracks.size());
  NKtracks3D = 0;
  for (const rvp::RvpTrack& t : tracks) {
    // Once the arrays are full the remaining tracks are skipped. With tracks 3D, 2D, 3D the third
    // lands in slot 1, NKtracks is 3 and NKtracks3D is 2.
    if (!t.is3D || NKtracks3D == SliceTree::kTracks) continue;
    const int k = NKtracks3D++;
    trackPhi[k] = t.phi;
    trackTheta[k] = t.theta;
    trackNCells[k] = int(t.nCells);
    trackNCellsXView[k] = int(t.nCellsX);
    trackNCellsYView[k] = int(t.nCellsY);
    trackLength[k] = t.length;
  }
  // The vertex, track and prong fields must be set before the second ComputeSliceVariables call,
  // which takes s as its only input.
  s.hasVertex = true;
  s.longestTrackLength = longestLength;
  s.longestTrackCells = longest >= 0 ? tracks[longest].nCells : 0;
  for (const art::Ptr<rb::Prong>& p : VertexProngs(evt, vertex, fProngLabel, fInstLabel3D, fInstLabel2D))
    s.prongs.push_back(rvp::MakeRvpProng(*p, calibrate));
  const rvp::SliceVariables v = rvp::ComputeSliceVariables(s);
  fT.FillProngs3D(s, v, false);
  fT.FillProfile(v);
  fT.FillHitList(s, {});
  fT.FillProngs2D(s, v);
}

void Xbeam::analyze(const art::Event& evt)
{
  Reset();
  const auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(fSliceLabel);
  // Both finders are built over the whole slice list, so the index from LargestSlice addresses the
  // same slice in them.
  const art::FindManyP<rb::Track> fmTrack(slices, evt, fKTrackLabel);
  const art::FindManyP<rb::Vertex> fmVertex(slices, evt, fVertexLabel);
  const int chosen = LargestSlice(*slices);
  hasSlice = chosen >= 0 ? 1 : 0;
  if (chosen >= 0) {
    // Runs before the vertex tests, so truth is recorded also for slices that Reco never sees.
    if (isMC) Truth(evt, art::Ptr<rb::Cluster>(slices, chosen));
    // Tells that the vertex association exists, not that this slice has a vertex: an empty match
    // gives hasVertex 1, Nvertex 0 and hasOneVertex 0.
    hasVertex = fmVertex.isValid() ? 1 : 0;
    if (hasVertex) {
      Nvertex = int(fmVertex.at(chosen).size());
      hasOneVertex = Nvertex == 1 ? 1 : 0;
      if (hasOneVertex) {
        const rb::Vertex& vtx = *fmVertex.at(chosen).front();
        // Stored ahead of Reco, so the position is there also for slices that fail the
        // preselection.
        fT.recoVx = vtx.GetX();
        fT.recoVy = vtx.GetY();
        fT.recoVz = vtx.GetZ();
        Reco(evt, (*slices)[chosen], fmTrack.at(chosen), fmVertex.at(chosen).front());
      }
    }
  }
  // Outside the conditions above, so an event without a chosen slice still gives an entry, with
  // hasSlice 0.
  _otree->Fill();
}

void Xbeam::endSubRun(const art::SubRun& sr)
{
  if (isMC) AddSubRunPOT(sr, fMCFluxLabel, fTotalPOT);
}

// With MCevts at 0 nothing was added, so the histogram is still written, with content 0.
void Xbeam::endJob() { WriteTotalPOT(fTotalPOT); }

}  // namespace ncs

// Registers the class as a plugin that the framework can load by name from a job configuration.
DEFINE_ART_MODULE(ncs::Xbeam)
