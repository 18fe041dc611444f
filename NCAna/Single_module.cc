// The single-particle tree "NCAna" (title "single particle"): for an event whose first simulated
// particle has the configured code, its true start, momentum and deposited energy beside the
// largest slice's energy, hits, plane profile (no energy loss), longest track and prongs
// (docs/nc-analysis.md). Events failing a step write nothing.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Calibrator/Calibrator.h"
#include "Geometry/Geometry.h"
#include "MCCheater/BackTracker.h"
#include "NCAna/SliceTree.h"
#include "NCAna/StudyInputs.h"
#include "RecVarPID/RvpFill.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Track.h"
#include "RecoBase/Vertex.h"
#include "Simulation/FLSHitList.h"
#include "TTree.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace ncs {

// Art analyzer that writes at most one row per event. The cuts in analyze are spread between the
// fills, so members may already hold values of an event that is then dropped; they reach the tree
// only through the Fill at the very end.
class Single : public art::EDAnalyzer {
public:
  explicit Single(const fhicl::ParameterSet& p);
  void beginJob() override;
  void analyze(const art::Event& evt) override;
  void reconfigure(const fhicl::ParameterSet& p);

private:
  // Hands the calibrator the hit behind the art::Ptr; the lambda in analyze uses it for the slice
  // and for its prongs.
  rb::RecoHit MakeRecoHit(const art::Ptr<rb::CellHit>& hit, double w) const { return fCal->MakeRecoHit(*hit, w); }

  int inputPDG = 0;
  std::string fSliceLabel, fTrackLabel, fProngLabel, fInstLabel3D, fInstLabel2D, fVertexLabel, fMCLabel;
  TTree* _otree = nullptr;
  art::ServiceHandle<calib::Calibrator> fCal;

  float Vx = 0, Vy = 0, Vz = 0, truePx = 0, truePy = 0, truePz = 0, trueE = 0;
  float trueEntry = 0, trueExit = 0, trueDeposit = 0;
  float trackLength = 0, trackEnergy = 0;
  int trackNcells = 0, Ntracks = 0;
  // Momentum components worked out in analyze from each prong's energy and angles. They have the
  // capacity of the prong arrays in fT because they share the counter Nprongs.
  float prongPx[SliceTree::kProngs] = {}, prongPy[SliceTree::kProngs] = {}, prongPz[SliceTree::kProngs] = {};
  // A neutral pion's two daughters (written to no branch): energy and momentum.
  float fGam1[4] = {}, fGam2[4] = {};
  // Holds the reconstructed branch values. The tree keeps addresses into it, so it must live and
  // stay in place as long as rows are filled.
  SliceTree fT;
};

Single::Single(const fhicl::ParameterSet& p) : art::EDAnalyzer(p)
{
  LOG_DEBUG("Single") << "ncs::Single::Single(const fhicl::ParameterSet&)\n";
  reconfigure(p);
}

void Single::reconfigure(const fhicl::ParameterSet& p)
{
  inputPDG = p.get<int>("pdg");
  fSliceLabel = p.get<std::string>("SliceLabel");
  fTrackLabel = p.get<std::string>("TrackLabel");
  fProngLabel = p.get<std::string>("ProngLabel");
  fInstLabel3D = p.get<std::string>("InstLabel3D");
  fInstLabel2D = p.get<std::string>("InstLabel2D");
  fVertexLabel = p.get<std::string>("VertexLabel");
  fMCLabel = p.get<std::string>("MCLabel");
}

void Single::beginJob()
{
  art::ServiceHandle<art::TFileService> tfs;
  _otree = tfs->make<TTree>("NCAna", "single particle");
  TTree& t = *_otree;
  auto F = [&t](const char* name, float* a) { t.Branch(name, a, (std::string(name) + "/F").c_str(), 32000); };
  auto I = [&t](const char* name, int* a) { t.Branch(name, a, (std::string(name) + "/I").c_str(), 32000); };
  auto FA = [&t](const char* name, float* a) { t.Branch(name, a, (std::string(name) + "[Nprongs]/F").c_str(), 32000); };
  auto S = [&t, this](const char* name) { fT.Declare(t, name); };
  F("Vx", &Vx); F("Vy", &Vy); F("Vz", &Vz);
  S("recoVx"); S("recoVy"); S("recoVz");
  F("truePx", &truePx); F("truePy", &truePy); F("truePz", &truePz); F("trueE", &trueE);
  F("trueEntry", &trueEntry); F("trueExit", &trueExit); F("trueDeposit", &trueDeposit);
  for (const char* n : {"goodcells", "Xcell", "Ycell", "Zcell", "ecell", "cellPECorr", "inXVIEW", "MinCell", "cellCell",
                        "cellPlane"})
    S(n);
  F("trackLength", &trackLength); I("trackNcells", &trackNcells); F("trackEnergy", &trackEnergy);
  for (const char* n : {"Ncells", "Nplanes", "recoE", "PlaneEnergy", "PlaneNcells", "PlaneDedx", "MinPlane"}) S(n);
  I("Ntracks", &Ntracks);
  for (const char* n : {"Nprongs", "prongEnergy", "prongEnergyXView", "prongEnergyYView", "prongNCells",
                        "prongNCellsXView", "prongNCellsYView"})
    S(n);
  // Possible only after the loop above has declared Nprongs, since ROOT resolves the counter in
  // "prongPx[Nprongs]/F" when the branch is made.
  FA("prongPx", prongPx); FA("prongPy", prongPy); FA("prongPz", prongPz);
  for (const char* n : {"prongPhi", "prongTheta", "Nprongs2D", "prong2DInXView", "prongEnergy2D", "prongNCells2D"}) S(n);
}

void Single::analyze(const art::Event& evt)
{
  art::ServiceHandle<cheat::BackTracker> bt;
  const sim::ParticleNavigator& nav = bt->ParticleNavigator();
  // Guards the access to particle 0 on the next line.
  if (nav.size() == 0) return;
  const sim::Particle& first = *nav.Particle(0);
  if (first.PdgCode() != inputPDG) {
    LOG_DEBUG("Single") << "The first particle PDG is not " << inputPDG << " !\n";
    return;
  }
  // Truth is taken at trajectory point 0, the particle's start, and kept in locals until every cut
  // has passed.
  const float start[3] = {float(first.Vx(0)), float(first.Vy(0)), float(first.Vz(0))};
  const float mom[4] = {float(first.Px(0)), float(first.Py(0)), float(first.Pz(0)), float(first.E(0))};
  // 111 is the PDG code of the neutral pion. Exactly two daughters are required because there are
  // only two arrays to hold them.
  if (first.PdgCode() == 111 && first.NumberDaughters() == 2) {
    const sim::Particle* d0 = nav[first.Daughter(0)];
    const sim::Particle* d1 = nav[first.Daughter(1)];
    // The order is px, py, pz and then the energy at index 3, the same as in mom above.
    const float g1[4] = {float(d0->Px(0)), float(d0->Py(0)), float(d0->Pz(0)), float(d0->E(0))};
    const float g2[4] = {float(d1->Px(0)), float(d1->Py(0)), float(d1->Pz(0)), float(d1->E(0))};
    std::copy(g1, g1 + 4, fGam1);
    std::copy(g2, g2 + 4, fGam2);
  }

  const auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(fSliceLabel);
  // A negative index means that no slice was chosen. It has to be tested before it is used to
  // index the slices and the associations.
  const int chosen = LargestSlice(*slices);
  if (chosen < 0) return;
  const art::FindManyP<rb::Track> fmTrack(slices, evt, fTrackLabel);
  const art::FindManyP<rb::Vertex> fmVertex(slices, evt, fVertexLabel);
  // The slice must have exactly one vertex, which makes the front() calls below valid and
  // unambiguous.
  if (!fmVertex.isValid() || fmVertex.at(chosen).size() != 1) return;
  const rb::Cluster& slice = (*slices)[chosen];

  const std::vector<rvp::RvpTrack> tracks = RvpTracks(fmTrack.at(chosen));
  const int longest = rvp::LongestTrack(tracks);
  const geo::GeometryBase& geom = *art::ServiceHandle<geo::Geometry>();
  const rvp::CalibrateHit calibrate = [this](const art::Ptr<rb::CellHit>& h, double w) { return MakeRecoHit(h, w); };
  rvp::RvpSlice s = rvp::MakeRvpSlice(slice, calibrate, &geom);
  rvp::VariableOptions opts;
  // Set before the first pass, since the same options go to both passes, to each prong and to the
  // hit list.
  opts.dedx = false;
  // First pass, without prongs, used for the energy cut and for FillSlice. The second pass below
  // repeats the calculation once the vertex flag and the prongs are in the slice record.
  const rvp::SliceVariables pass = rvp::ComputeSliceVariables(s, opts);
  if (pass.recoE < 0.1) return;

  const rb::Vertex& vtx = *fmVertex.at(chosen).front();
  fT.recoVx = vtx.GetX();
  fT.recoVy = vtx.GetY();
  fT.recoVz = vtx.GetZ();
  // The full number of tracks. No array is counted by it, so it is not cut to kTracks.
  Ntracks = int(tracks.size());
  // Without a track the index is negative and the three values are set to 0, which also clears
  // those of the event before.
  trackLength = longest >= 0 ? tracks[longest].length : 0;
  trackEnergy = longest >= 0 ? tracks[longest].energy : 0;
  trackNcells = longest >= 0 ? int(tracks[longest].nCells) : 0;
  fT.FillSlice(s, pass);

  s.hasVertex = true;
  for (const art::Ptr<rb::Prong>& p : VertexProngs(evt, fmVertex.at(chosen).front(), fProngLabel, fInstLabel3D, fInstLabel2D))
    s.prongs.push_back(rvp::MakeRvpProng(*p, calibrate, opts));
  const rvp::SliceVariables v = rvp::ComputeSliceVariables(s, opts);
  // Here at least one three-dimensional prong is a condition for a row, so Nprongs is 1 or more in
  // the tree.
  if (v.prongs3D.empty()) return;
  fT.FillProngs3D(s, v, false);
  // Runs after FillProngs3D, which sets the energies and angles read here and limits Nprongs to
  // the array size.
  for (int i = 0; i < fT.Nprongs; ++i) {
    // Spherical to Cartesian components, with theta measured from z and the energy used as the
    // size of the momentum, as for a massless particle. An energy of 2 at theta 0 gives (0, 0, 2);
    // at theta pi/2 and phi 0 it gives (2, 0, 0), up to rounding.
    const double e = fT.prongEnergy[i], th = fT.prongTheta[i], ph = fT.prongPhi[i];
    prongPx[i] = e * std::sin(th) * std::cos(ph);
    prongPy[i] = e * std::sin(th) * std::sin(ph);
    prongPz[i] = e * std::cos(th);
  }
  // From here Nplanes is the length of the plane profile rather than the extent that FillSlice
  // stored.
  fT.FillProfile(v);
  // Only a debug message; the event is still written.
  if (v.hitsBeforeFirstPlane) LOG_DEBUG("Single") << "plane # of this cell is beyond the minimal plane.";

  // The deposits of the first list; without a readable, non-empty list the event writes nothing.
  art::Handle<std::vector<sim::FLSHitList>> lists;
  // getByLabel reports a missing product by its return value, unlike getValidHandle above, which
  // throws. The emptiness test comes last because it needs a readable list, and it protects the
  // front() below.
  if (!evt.getByLabel(fMCLabel, lists) || !lists.isValid() || lists->empty()) return;
  // The sums run on members that outlive the event, so without this reset each event would add to
  // the one before.
  trueEntry = trueExit = trueDeposit = 0;
  for (const sim::FLSHit& h : lists->front().fHits) {
    trueEntry += h.GetEntryEnergy();
    trueExit += h.GetExitEnergy();
    trueDeposit += h.GetEdep();
  }
  Vx = start[0], Vy = start[1], Vz = start[2];
  truePx = mom[0], truePy = mom[1], truePz = mom[2], trueE = mom[3];

  // The lowest cell is asked for only in a view that has hits; a view without hits gives 0. That 0
  // is not copied to a hit of the other view, because FillHitList picks the value by each hit's
  // own view.
  const int minCellX = slice.NXCell() ? int(slice.MinCell(geo::kX)) : 0;
  const int minCellY = slice.NYCell() ? int(slice.MinCell(geo::kY)) : 0;
  // Same options as in the two passes, so the list keeps the hits that Counts accepts under them.
  fT.FillHitList(s, opts, minCellX, minCellY);
  fT.FillProngs2D(s, v);
  // The only Fill: every earlier return leaves the tree without a row for this event.
  _otree->Fill();
}

}  // namespace ncs

DEFINE_ART_MODULE(ncs::Single)
