// The neutral-current slice tree "NCAna": per selected slice (one vertex, 0.1-2.0 GeV, 10-300
// cells, longest track at most 500 cm) its shape and prong variables, the 12-input classifier,
// the shower identifier, the slice's identifier record and, for simulation, the truth of its
// interaction with its neutral pions and an oscillation weight; "hTotalPOT" at the end
// (docs/nc-analysis.md).
#include <algorithm>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "Calibrator/Calibrator.h"
#include "Geometry/Geometry.h"
#include "MCCheater/BackTracker.h"
#include "NCAna/SliceTree.h"
#include "NCAna/StudyInputs.h"
#include "NCAna/TruthBlock.h"
#include "RecVarPID/RVP.h"
#include "RecVarPID/RvpFill.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Track.h"
#include "RecoBase/Vertex.h"
#include "RecoQWShower/QWShower.h"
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

// Selects slices and writes one tree entry for each that passes, reading the products tied to a
// slice through associations indexed by slice number. The slice variables are computed twice:
// first from the hits alone, which gives the energy for the selection, and again once the vertex
// flag, the longest track and the prongs have been added. Tree values live in data members and in
// fT, whose addresses are bound in beginJob, so an entry holds whatever they contain at Fill. For
// simulation, FillTruth sets the truth members before that, and the exposure is summed per subrun
// and written at the end of the job.
class NCAna : public art::EDAnalyzer {
public:
  explicit NCAna(const fhicl::ParameterSet& p);
  void beginJob() override;
  void analyze(const art::Event& evt) override;
  void reconfigure(const fhicl::ParameterSet& p);
  void endSubRun(const art::SubRun& sr) override;
  void endJob() override;

private:
  rb::RecoHit MakeRecoHit(const art::Ptr<rb::CellHit>& hit, double w) const { return fCal->MakeRecoHit(*hit, w); }
  /// The truth block; false when the slice matches no interaction.
  bool FillTruth(const art::Event& evt, const art::Ptr<rb::Cluster>& slice, const art::PtrVector<rb::CellHit>& hits);

  double fTotalPOT = 0;
  std::string fSliceLabel, fKTrackLabel, fProngLabel, fInstLabel3D, fInstLabel2D, fMCFluxLabel, fVertexLabel,
      fCellHitLabel, fShowerLabel, frvpLabel;
  // Used as a flag: any non-zero value turns on the truth block and the exposure sum.
  int isMC = 0;
  TTree* _otree = nullptr;
  art::ServiceHandle<calib::Calibrator> fCal;
  Classifier fBDT;

  // Tree variables: the truth block here, the slice and prong values in fT. Everything starts
  // at 0, so data entries hold 0 in the truth branches.
  float Vx = 0, Vy = 0, Vz = 0, truePt = 0, trueE = 0, trueTheta = 0;
  int ccnc = 0, PDG = 0, origPDG = 0, mode = 0;
  char isQE = 0;
  int intType = 0, hitNucl = 0;
  float HadX = 0, HadY = 0, HadW = 0, qsqr = 0, OscWt = 0;
  int HasPi0 = 0;
  float Epi0 = 0, gam1E = 0, gam1Px = 0, gam1Py = 0, gam1Pz = 0;
  int HasP2GG = 0, PMPDG = 0, Ndaus = 0, NdausPDG[5] = {};
  float gam2E = 0, gam2Px = 0, gam2Py = 0, gam2Pz = 0;
  // Number of entries in use in the seven arrays below. It is also the length that the tree stores
  // for them, so it must not exceed their size of 20.
  int Npi0 = 0;
  float pi0Px[20] = {}, pi0Py[20] = {}, pi0Pz[20] = {}, pi0E[20] = {}, pi0Vx[20] = {}, pi0Vy[20] = {}, pi0Vz[20] = {};
  SliceTree fT;
};

NCAna::NCAna(const fhicl::ParameterSet& p) : art::EDAnalyzer(p)
{
  mf::LogInfo("NCAna") << "ncs::NCAna::NCAna(const fhicl::ParameterSet&)\n";
  reconfigure(p);
}

// The keys have no defaults, so a configuration that lacks one of them throws here, when the
// module is constructed.
void NCAna::reconfigure(const fhicl::ParameterSet& p)
{
  fSliceLabel = p.get<std::string>("SliceLabel");
  fKTrackLabel = p.get<std::string>("KTrackLabel");
  fProngLabel = p.get<std::string>("ProngLabel");
  fInstLabel3D = p.get<std::string>("InstLabel3D");
  fInstLabel2D = p.get<std::string>("InstLabel2D");
  fMCFluxLabel = p.get<std::string>("MCFluxLabel");
  fCellHitLabel = p.get<std::string>("CellHitLabel");
  fVertexLabel = p.get<std::string>("VertexLabel");
  fShowerLabel = p.get<std::string>("ShowerLabel");
  frvpLabel = p.get<std::string>("rvpLabel");
  isMC = p.get<int>("MCevts");
}

void NCAna::beginJob()
{
  fTotalPOT = 0;
  // The classifier is booked with 12 named inputs. Their order has to agree with the first 12
  // values of RvpInputs, which analyze copies in by position.
  fBDT.Book(InputNames(12), "BDT_12vars_20121102.xml", "NCAna");
  art::ServiceHandle<art::TFileService> tfs;
  _otree = tfs->make<TTree>("NCAna", "NCAna particle");
  TTree& t = *_otree;
  auto F = [&t](const char* name, float* a) { t.Branch(name, a, (std::string(name) + "/F").c_str(), 32000); };
  auto I = [&t](const char* name, int* a) { t.Branch(name, a, (std::string(name) + "/I").c_str(), 32000); };
  // Declares an array branch of variable length, for example "pi0Px[Npi0]/F". ROOT looks up the
  // counter by name, so the counter's branch has to be declared first, as is done with Npi0 and
  // Ndaus.
  auto FA = [&t](const char* name, float* a, const char* n) {
    t.Branch(name, a, (std::string(name) + "[" + n + "]/F").c_str(), 32000);
  };
  auto S = [&t, this](const char* name) { fT.Declare(t, name); };
  F("Vx", &Vx); F("Vy", &Vy); F("Vz", &Vz);
  S("recoVx"); S("recoVy"); S("recoVz");
  F("truePt", &truePt); F("trueE", &trueE); F("trueTheta", &trueTheta);
  I("ccnc", &ccnc); I("PDG", &PDG); I("origPDG", &origPDG); I("mode", &mode);
  // Type B is a signed 8-bit integer in ROOT, which matches the char member.
  t.Branch("isQE", &isQE, "isQE/B", 32000);
  I("intType", &intType); I("hitNucl", &hitNucl);
  F("HadX", &HadX); F("HadY", &HadY); F("qsqr", &qsqr); F("OscWt", &OscWt);
  I("HasPi0", &HasPi0); F("Epi0", &Epi0);
  F("gam1E", &gam1E); F("gam1Px", &gam1Px); F("gam1Py", &gam1Py); F("gam1Pz", &gam1Pz);
  I("HasP2GG", &HasP2GG); I("PMPDG", &PMPDG); I("Ndaus", &Ndaus);
  t.Branch("NdausPDG", NdausPDG, "NdausPDG[Ndaus]/I", 32000);
  F("gam2E", &gam2E); F("gam2Px", &gam2Px); F("gam2Py", &gam2Py); F("gam2Pz", &gam2Pz);
  I("Npi0", &Npi0);
  FA("pi0Px", pi0Px, "Npi0"); FA("pi0Py", pi0Py, "Npi0"); FA("pi0Pz", pi0Pz, "Npi0"); FA("pi0E", pi0E, "Npi0");
  FA("pi0Vx", pi0Vx, "Npi0"); FA("pi0Vy", pi0Vy, "Npi0"); FA("pi0Vz", pi0Vz, "Npi0");
  for (const char* n : {"goodcells", "Xcell", "Ycell", "Zcell", "ecell", "cellPECorr", "inXVIEW", "cellPlane",
                        "NKtracks", "KtrackLength", "KtrackNcells", "KtrackEnergy", "KtrackNcells_ratio",
                        "KtrackEnergy_ratio", "KtrackNplanes/F", "KtrackPhi", "KtrackTheta", "KtrackStartX",
                        "KtrackStartY", "KtrackStartZ", "KtrackStopX", "KtrackStopY", "KtrackStopZ", "Ncells",
                        "Nplanes", "recoE", "PlaneEnergy", "PlaneNcells", "PlaneDedx", "PlaneZcell", "MinPlane",
                        "E40planes", "Efrac_20planes", "Efrac_40planes", "Efrac_2slides", "Efrac_4slides",
                        "Efrac_6slides", "Efrac_2sigma", "Efrac_4sigma", "Efrac_6sigma", "EDxDy", "E2Dx2Dy2"})
    S(n);
  // Gives the ten names Eiso_1 to Eiso_10.
  for (int k = 1; k <= 10; ++k) fT.Declare(t, "Eiso_" + std::to_string(k));
  for (const char* n : {"Nmip", "Fmip", "Nprongs", "Ebalance", "Dphi", "prongLength", "prongStopX", "prongStopY",
                        "prongStopZ", "prong1Ncell", "prong1X", "prong1Y", "prong1Z", "prong1E", "prong2Ncell",
                        "prong2X", "prong2Y", "prong2Z", "prong2E", "prongEnergy", "prongPhi", "prongTheta",
                        "prongStartX", "prongStartY", "prongStartZ", "prongEnergyXView", "prongEnergyYView",
                        "prongNCells", "prongNCellsXView", "prongNCellsYView", "Nprongs2D", "prong2DInXView",
                        "prongEnergy2D", "prongNCells2D", "Ebalance2D", "BDT12", "rvp", "Wshower", "EID"})
    S(n);
}

// Takes the first interaction matched to the slice and overwrites the truth members from it. When
// it returns false nothing has been written, and the members still hold the values of an earlier
// slice, so the caller must not fill an entry then.
bool NCAna::FillTruth(const art::Event& evt, const art::Ptr<rb::Cluster>& slice, const art::PtrVector<rb::CellHit>& hits)
{
  art::ServiceHandle<cheat::BackTracker> bt;
  const auto matches = bt->SliceToNeutrinoInteractions(slice, hits, false);
  if (matches.empty()) return false;
  // A reference into matches, which therefore has to stay alive and unchanged until the end of the
  // method.
  const art::Ptr<simb::MCTruth>& truth = matches.front().neutrinoInt;
  bool found = false;
  // A missing flux record is only reported. The method carries on, and origPDG and OscWt are then
  // computed from whatever FluxOf returned.
  const simb::MCFlux flux = FluxOf(evt, truth, fMCFluxLabel, found);
  if (!found) std::cout << "There is no assoicated neutrino intereaction !" << std::endl;
  const simb::MCNeutrino& nu = truth->GetNeutrino();
  trueE = nu.Nu().E(0);
  truePt = nu.Pt();
  trueTheta = nu.Theta();
  ccnc = nu.CCNC();
  PDG = nu.Nu().PdgCode();
  origPDG = flux.fntype;
  mode = nu.Mode();
  isQE = IsQE(nu.InteractionType()) ? 1 : 0;
  intType = nu.InteractionType();
  hitNucl = nu.HitNuc();
  HadX = nu.X();
  HadY = nu.Y();
  HadW = nu.W();
  qsqr = nu.QSqr();
  OscWt = SimpleOscProb(flux, nu);
  Vx = nu.Nu().Vx(0);
  Vy = nu.Nu().Vy(0);
  Vz = nu.Nu().Vz(0);

  // The pion block is built from the back-tracking service's navigator alone, without the slice or
  // its interaction, so selected slices of the same event get the same pion values.
  const Pi0Block b = NeutralPions(bt->ParticleNavigator());
  // With 23 pions only the first 20 are kept and Npi0 is 20. Array elements from Npi0 upwards may
  // be left from an earlier entry, but the tree does not store them.
  Npi0 = std::min(int(b.pions.size()), 20);
  for (int i = 0; i < Npi0; ++i) {
    const simb::MCParticle& p = *b.pions[i];
    pi0Px[i] = p.Px(0);
    pi0Py[i] = p.Py(0);
    pi0Pz[i] = p.Pz(0);
    pi0E[i] = p.E(0);
    pi0Vx[i] = p.Vx(0);
    pi0Vy[i] = p.Vy(0);
    pi0Vz[i] = p.Vz(0);
  }
  HasPi0 = b.hasPi0;
  Ndaus = b.nDaus;
  // All five codes are copied whatever Ndaus is, so none remains from an earlier slice.
  for (int d = 0; d < 5; ++d) NdausPDG[d] = b.dausPDG[d];
  PMPDG = b.pmPDG;
  HasP2GG = b.hasP2GG;
  Epi0 = b.epi0;
  gam1E = b.gam1.e, gam1Px = b.gam1.px, gam1Py = b.gam1.py, gam1Pz = b.gam1.pz;
  gam2E = b.gam2.e, gam2Px = b.gam2.px, gam2Py = b.gam2.py, gam2Pz = b.gam2.pz;
  return true;
}

void NCAna::analyze(const art::Event& evt)
{
  const auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(fSliceLabel);
  // These lookups are built over the whole slice list, so at(i) gives the objects of slice i. The
  // index must be the position in slices, not a count of selected slices.
  const art::FindManyP<rb::Track> fmTrack(slices, evt, fKTrackLabel);
  const art::FindManyP<rb::Vertex> fmVertex(slices, evt, fVertexLabel);
  const art::FindManyP<qwshower::QWShower> fmShower(slices, evt, fShowerLabel);
  if (!fmVertex.isValid()) return;  // every slice is skipped
  const geo::GeometryBase& geom = *art::ServiceHandle<geo::Geometry>();
  // Hands the member's calibration to the free functions that build slices and prongs. It captures
  // this and is used only within this call.
  const rvp::CalibrateHit calibrate = [this](const art::Ptr<rb::CellHit>& h, double w) { return MakeRecoHit(h, w); };
  std::unique_ptr<art::FindManyP<rvp::RVP>> fmRvp;  // built once, at the first selected slice
  art::PtrVector<rb::CellHit> allHits;               // simulation: read once per event
  bool haveHits = false;

  for (std::size_t i = 0; i < slices->size(); ++i) {
    const rb::Cluster& slice = (*slices)[i];
    // Requiring exactly one vertex is what allows the calls to front() on the vertex list further
    // down.
    if (slice.IsNoise() || fmVertex.at(i).size() != 1) continue;

    const std::vector<rvp::RvpTrack> tracks = RvpTracks(fmTrack.at(i));
    // A negative index means that the slice has no track. The length then counts as 0, so such a
    // slice passes the track cut.
    const int longest = rvp::LongestTrack(tracks);
    rvp::RvpSlice s = rvp::MakeRvpSlice(slice, calibrate, &geom);
    // At this point the slice has neither a vertex nor prongs set, so only values that come from
    // its hits are meaningful. They decide the selection and go to FillSlice.
    const rvp::SliceVariables pass = rvp::ComputeSliceVariables(s);  // the hit pass's values
    const double longestLength = longest >= 0 ? tracks[longest].length : 0;
    // The limits themselves are accepted: a slice with 10 or 300 cells, or a longest track of
    // exactly 500, is kept.
    if (pass.recoE < 0.1 || pass.recoE > 2.0 || s.nCells < 10 || s.nCells > 300 || longestLength > 500) continue;

    fT.NKtracks = int(tracks.size());
    fT.FillSlice(s, pass);
    fT.FillLongestTrack(tracks, longest);
    const rb::Vertex& vtx = *fmVertex.at(i).front();
    fT.recoVx = vtx.GetX();
    fT.recoVy = vtx.GetY();
    fT.recoVz = vtx.GetZ();

    if (!fmRvp) fmRvp = std::make_unique<art::FindManyP<rvp::RVP>>(slices, evt, frvpLabel);
    const auto& records = fmRvp->at(i);
    // The value -1 marks a slice without an identifier record. Where there are several, the first
    // is used.
    fT.rvp = records.empty() ? -1.f : float(records.front()->Value());

    const art::Ptr<rb::Cluster> slicePtr(slices, i);
    if (isMC) {
      if (!haveHits) {
        allHits = AllHits(evt, fCellHitLabel);
        haveHits = true;
      }
      // Entries already filled for earlier slices of the event stay in the tree, while this slice
      // and the later ones are dropped.
      if (!FillTruth(evt, slicePtr, allHits)) return;  // an unmatched slice ends the event
    }

    // Prongs, then the profile (it takes the leading prong's angle), then the classifier.
    s.hasVertex = true;
    // The track and prong values have to be in s before the second ComputeSliceVariables call,
    // which works on the completed slice. They also feed the classifier inputs.
    s.longestTrackLength = longestLength;
    s.longestTrackCells = longest >= 0 ? tracks[longest].nCells : 0;
    for (const art::Ptr<rb::Prong>& p : VertexProngs(evt, fmVertex.at(i).front(), fProngLabel, fInstLabel3D, fInstLabel2D))
      s.prongs.push_back(rvp::MakeRvpProng(*p, calibrate));
    const rvp::SliceVariables v = rvp::ComputeSliceVariables(s);
    // The message is printed once per element of planeE, so a slice with three of them gives three
    // identical lines.
    if (v.hitsBeforeFirstPlane)
      for (std::size_t p = 0; p < v.planeE.size(); ++p)
        std::cout << "plane # of this cell is beyond the minimal plane." << std::endl;
    fT.FillProngs3D(s, v, true);
    fT.FillProfile(v);
    fT.FillHitList(s, {});
    // Of the 15 values only the first 12 go to the classifier. Evaluate works on the inputs set
    // just before it, so the copy has to come first.
    const std::array<float, 15> in = rvp::RvpInputs(s, v);
    std::copy(in.begin(), in.begin() + 12, fBDT.Inputs().begin());
    fT.BDT12 = fBDT.Evaluate();
    fT.FillProngs2D(s, v);
    // Ends as the highest first output among the slice's showers, or -1 when it has none.
    // Resetting it here keeps the value of the previous slice from winning the comparison.
    fT.EID = -1;
    for (const art::Ptr<qwshower::QWShower>& sh : fmShower.at(i))
      if (sh->ANN(0) > fT.EID) fT.EID = sh->ANN(0);
    // Members are not cleared between slices, so every value an entry needs has to be set on the
    // way here. For data the truth members keep their initial zeros.
    _otree->Fill();
  }
}

void NCAna::endSubRun(const art::SubRun& sr)
{
  // Adds this subrun's exposure to the running total. For data nothing is added, so endJob writes
  // a total of 0.
  if (isMC) AddSubRunPOT(sr, fMCFluxLabel, fTotalPOT);
}

void NCAna::endJob() { WriteTotalPOT(fTotalPOT); }

}  // namespace ncs

DEFINE_ART_MODULE(ncs::NCAna)
