// The validation tree "RVPVal": the slice variables of the neutral-current selection computed on
// the hits of planes 0 to 126, with the outputs of the 12- and the 15-input classifiers and the
// slice's identifier record; "hTotalPOT" (0) at the end (docs/nc-analysis.md). A non-noise slice
// without exactly one vertex, below 0.1 GeV or above 300 calibrated hits ends its event.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Calibrator/Calibrator.h"
#include "Geometry/Geometry.h"
#include "NCAna/SliceTree.h"
#include "NCAna/StudyInputs.h"
#include "RecVarPID/RVP.h"
#include "RecVarPID/RvpFill.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Track.h"
#include "RecoBase/Vertex.h"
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

// Art analyzer that writes one tree row per accepted slice. beginJob ties the branches to fT and
// the Ktracks_ arrays; analyze overwrites those same members for each slice and then calls Fill,
// so a value that is not set for a slice would keep that of the slice before.
class RVPVal : public art::EDAnalyzer {
public:
  explicit RVPVal(const fhicl::ParameterSet& p);
  void beginJob() override;
  void analyze(const art::Event& evt) override;
  void reconfigure(const fhicl::ParameterSet& p);
  void endSubRun(const art::SubRun&) override {}
  void endJob() override;

private:
  // Adapter between the art::Ptr that the variable library hands over and the calibrator, which
  // takes the hit itself. analyze wraps it in a lambda, so the slice and its prongs go through the
  // same calibration.
  rb::RecoHit MakeRecoHit(const art::Ptr<rb::CellHit>& hit, double w) const { return fCal->MakeRecoHit(*hit, w); }

  double fTotalPOT = 0;
  std::string fSliceLabel, fDTrackLabel, fKTrackLabel, fProngLabel, fInstLabel3D, fInstLabel2D, fMCFluxLabel,
      fVertexLabel, fCellHitLabel, frvpLabel;
  int isMC = 0;
  TTree* _otree = nullptr;
  art::ServiceHandle<calib::Calibrator> fCal;
  Classifier fBDT12, fBDT15;

  // The tree keeps raw addresses into this member and into the arrays below, so they have to stay
  // in place, and not be reallocated, until the last Fill.
  SliceTree fT;
  // One entry per track of the slice, parallel over the six arrays; only the first NKtracks
  // entries belong to the current row.
  float Ktracks_length[SliceTree::kTracks] = {}, Ktracks_energy[SliceTree::kTracks] = {};
  float Ktracks_phi[SliceTree::kTracks] = {}, Ktracks_theta[SliceTree::kTracks] = {};
  int Ktracks_ncells[SliceTree::kTracks] = {}, Ktracks_nplanes[SliceTree::kTracks] = {};
};

RVPVal::RVPVal(const fhicl::ParameterSet& p) : art::EDAnalyzer(p)
{
  mf::LogInfo("RVPVal") << "ncs::RVPVal::RVPVal(const fhicl::ParameterSet&)\n";
  reconfigure(p);
}

void RVPVal::reconfigure(const fhicl::ParameterSet& p)
{
  fSliceLabel = p.get<std::string>("SliceLabel");
  fDTrackLabel = p.get<std::string>("DTrackLabel");
  fKTrackLabel = p.get<std::string>("KTrackLabel");
  fProngLabel = p.get<std::string>("ProngLabel");
  fInstLabel3D = p.get<std::string>("InstLabel3D");
  fInstLabel2D = p.get<std::string>("InstLabel2D");
  fMCFluxLabel = p.get<std::string>("MCFluxLabel");
  fCellHitLabel = p.get<std::string>("CellHitLabel");
  fVertexLabel = p.get<std::string>("VertexLabel");
  frvpLabel = p.get<std::string>("rvpLabel");
  isMC = p.get<int>("MCevts");
}

void RVPVal::beginJob()
{
  fTotalPOT = 0;
  // Each classifier is booked with as many names as analyze later copies into its Inputs(): 12
  // here, 15 on the next line. A change of one count needs the matching change in the other place.
  fBDT12.Book(InputNames(12), "BDT_12vars_20121102.xml", "RVPVal");
  fBDT15.Book(InputNames(15), "BDT_15vars_20130408.xml", "RVPVal");
  art::ServiceHandle<art::TFileService> tfs;
  _otree = tfs->make<TTree>("RVPVal", "RVP Val");
  TTree& t = *_otree;
  auto S = [&t, this](const std::string& name) { fT.Declare(t, name); };
  // Builds a variable-length leaf such as "Ktracks_length[NKtracks]/F". ROOT looks the counter up
  // in the tree when the branch is made, so NKtracks has to be declared before the first call.
  auto A = [&t](const char* name, void* a, const char* type) {
    t.Branch(name, a, (std::string(name) + "[NKtracks]/" + type).c_str(), 32000);
  };
  // The order of names matters: goodcells stands before the hit arrays that it counts, and
  // NKtracks comes before the calls of A below.
  for (const char* n : {"recoVx", "recoVy", "recoVz", "goodcells", "Xcell", "Ycell", "Zcell", "ecell", "cellPECorr",
                        "inXVIEW", "cellPlane", "NKtracks", "KtrackLength", "KtrackNcells", "KtrackEnergy",
                        "KtrackNcells_ratio", "KtrackEnergy_ratio", "KtrackNplanes", "KtrackPhi", "KtrackTheta"})
    S(n);
  A("Ktracks_length", Ktracks_length, "F");
  A("Ktracks_ncells", Ktracks_ncells, "I");
  A("Ktracks_energy", Ktracks_energy, "F");
  A("Ktracks_nplanes", Ktracks_nplanes, "I");
  A("Ktracks_phi", Ktracks_phi, "F");
  A("Ktracks_theta", Ktracks_theta, "F");
  // Nplanes comes before the Plane arrays for the same reason, as do Nprongs and Nprongs2D before
  // their arrays in the last list.
  for (const char* n : {"Ncells", "Nplanes", "recoE", "PlaneEnergy", "PlaneNcells", "PlaneDedx", "PlaneZcell",
                        "MinPlane", "E40planes", "Efrac_20planes", "Efrac_40planes", "Efrac_2slides", "Efrac_4slides",
                        "Efrac_6slides", "Efrac_2sigma", "Efrac_4sigma", "Efrac_6sigma", "EDxDy", "E2Dx2Dy2"})
    S(n);
  for (int k = 1; k <= 10; ++k) S("Eiso_" + std::to_string(k));
  for (const char* n : {"Nmip", "Fmip", "Nprongs", "Ebalance", "Dphi", "prongEnergy", "prongPhi", "prongTheta",
                        "prongEnergyXView", "prongEnergyYView", "prongNCells", "prongNCellsXView", "prongNCellsYView",
                        "Nprongs2D", "prong2DInXView", "prongEnergy2D", "prongNCells2D", "Ebalance2D", "BDT12", "BDT15",
                        "rvp"})
    S(n);
}

void RVPVal::analyze(const art::Event& evt)
{
  // getValidHandle throws when the slices are missing, whereas missing associations only make the
  // event return without rows. Both FindManyP are indexed by the slice's position in this list.
  const auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(fSliceLabel);
  const art::FindManyP<rb::Track> fmTrack(slices, evt, fKTrackLabel);
  const art::FindManyP<rb::Vertex> fmVertex(slices, evt, fVertexLabel);
  if (!fmTrack.isValid() || !fmVertex.isValid()) return;
  const geo::GeometryBase& geom = *art::ServiceHandle<geo::Geometry>();
  const rvp::CalibrateHit calibrate = [this](const art::Ptr<rb::CellHit>& h, double w) { return MakeRecoHit(h, w); };
  rvp::VariableOptions opts;
  opts.maxPlane = 126;
  std::unique_ptr<art::FindManyP<rvp::RVP>> fmRvp;

  for (std::size_t i = 0; i < slices->size(); ++i) {
    const rb::Cluster& slice = (*slices)[i];
    if (slice.IsNoise()) continue;
    // A return, not a continue: rows already filled for earlier slices stay, and later slices are
    // not looked at. With slice 0 accepted and slice 1 having two vertices, the event gives one
    // row even if slice 2 would pass.
    if (fmVertex.at(i).size() != 1) return;  // ends the event's processing

    const std::vector<rvp::RvpTrack> tracks = RvpTracks(fmTrack.at(i));
    const int longest = rvp::LongestTrack(tracks);
    rvp::RvpSlice s = rvp::MakeRvpSlice(slice, calibrate, &geom);
    // First of two passes. The slice has no prongs yet, which is enough for the energy and hit
    // cuts and spares the prong work for a slice that fails them.
    const rvp::SliceVariables pass = rvp::ComputeSliceVariables(s, opts);
    // Both limits are themselves accepted: a slice with exactly 300 hits goes on, one with 301
    // ends the event.
    if (pass.recoE < 0.1 || pass.nTotal > 300) return;

    // The arrays are cut to kTracks, but longest was searched in the full list. With 25 tracks and
    // the longest at index 22, the Ktrack branches describe a track that is absent from the
    // Ktracks_ arrays.
    fT.NKtracks = std::min(int(tracks.size()), SliceTree::kTracks);
    for (int k = 0; k < fT.NKtracks; ++k) {
      Ktracks_ncells[k] = int(tracks[k].nCells);
      Ktracks_energy[k] = tracks[k].energy;
      Ktracks_nplanes[k] = tracks[k].nPlanes;
      Ktracks_length[k] = tracks[k].length;
      Ktracks_phi[k] = tracks[k].phi;
      Ktracks_theta[k] = tracks[k].theta;
    }
    // Has to run before FillLongestTrack, which divides by the Ncells and recoE set here.
    fT.FillSlice(s, pass);
    fT.FillLongestTrack(tracks, longest);
    const rb::Vertex& vtx = *fmVertex.at(i).front();
    fT.recoVx = vtx.GetX();
    fT.recoVy = vtx.GetY();
    fT.recoVz = vtx.GetZ();

    // Completes the slice record for the second pass: vertex flag, longest track (0 for both
    // values when there is none) and the prongs.
    s.hasVertex = true;
    s.longestTrackLength = longest >= 0 ? tracks[longest].length : 0;
    s.longestTrackCells = longest >= 0 ? tracks[longest].nCells : 0;
    for (const art::Ptr<rb::Prong>& p : VertexProngs(evt, fmVertex.at(i).front(), fProngLabel, fInstLabel3D, fInstLabel2D))
      s.prongs.push_back(rvp::MakeRvpProng(*p, calibrate, opts));
    // The second pass refers to prongs by their index in s.prongs, so that list must not be
    // changed between this call and the last fill that takes s and v.
    const rvp::SliceVariables v = rvp::ComputeSliceVariables(s, opts);
    fT.FillProngs3D(s, v, false);
    // Replaces the Nplanes that FillSlice set from the slice's extent by the number of profile
    // entries, which is the length of the Plane arrays in the row.
    fT.FillProfile(v);
    fT.FillHitList(s, opts);
    // One array serves both classifiers: its first 12 entries are the inputs of the smaller one,
    // so new inputs can only be appended after them.
    const std::array<float, 15> in = rvp::RvpInputs(s, v);
    std::copy(in.begin(), in.begin() + 12, fBDT12.Inputs().begin());
    fT.BDT12 = fBDT12.Evaluate();
    fT.FillProngs2D(s, v);
    std::copy(in.begin(), in.end(), fBDT15.Inputs().begin());
    fT.BDT15 = fBDT15.Evaluate();
    // Made at the first slice that reaches this point and reused for the rest of the event, so
    // events whose slices all fail earlier never look the association up.
    if (!fmRvp) fmRvp = std::make_unique<art::FindManyP<rvp::RVP>>(slices, evt, frvpLabel);
    // Read for the branch alone: without the records (or their association) it holds -1.
    fT.rvp = fmRvp->isValid() && !fmRvp->at(i).empty() ? float(fmRvp->at(i).front()->Value()) : -1.f;
    _otree->Fill();
  }
}

void RVPVal::endJob() { WriteTotalPOT(fTotalPOT); }

}  // namespace ncs

DEFINE_ART_MODULE(ncs::RVPVal)
