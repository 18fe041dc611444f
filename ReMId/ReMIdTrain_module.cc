// Training and sample trees of the muon identification: from the slice that best contains a
// neutrino interaction, the classifier's inputs for one true-muon track (signal, "fTreeS") or one
// pion or other track (background, "fTreeB"), and the per-plane dE/dx and per-scatter samples of
// truth-matched contained tracks ("fDedxSample", "fScatSample").
#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "MCCheater/BackTracker.h"
#include "ReMId/ReMId.h"
#include "ReMId/func/Interaction.h"
#include "ReMId/func/TrackMeasurement.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Track.h"
#include "Simulation/Particle.h"
#include "TTree.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "canvas/Persistency/Common/FindOneP.h"
#include "fhiclcpp/ParameterSet.h"

namespace remid {

class ReMIdTrain : public art::EDAnalyzer {
public:
  explicit ReMIdTrain(const fhicl::ParameterSet& pset)
    : fSliceLabel(pset.get<std::string>("SliceLabel")),
      fTrackLabel(pset.get<std::string>("TrackLabel")),
      fPidLabel(pset.get<std::string>("PidLabel")),
      fCreateTrainTrees(pset.get<bool>("CreateTrainTrees")),
      fCreateSampleTrees(pset.get<bool>("CreateSampleTrees"))
  {
  }

  static bool SortByHits(const art::Ptr<rb::Track>& a, const art::Ptr<rb::Track>& b) { return a->NCell() > b->NCell(); }

  void beginJob() override;
  void analyze(const art::Event& evt) override;
  void endJob() override {}

private:
  std::string fSliceLabel, fTrackLabel, fPidLabel;
  bool fCreateTrainTrees, fCreateSampleTrees;
  TTree *fTreeS = nullptr, *fTreeB = nullptr, *fDedxSample = nullptr, *fScatSample = nullptr;
  float trackLength = 0, dedxSep = 0, scatSep = 0, nuE = 0, visE = 0, recoE = 0, measFrac = 0;
  int intType = kNoInteraction, pdg = 0;
  float dedx = 0, dedxDistFromEnd = 0, cosScat = 0, distFromLastScat = 0, scatVar = 0, scatDistFromEnd = 0;
  int nDedx = 0, nDedxUsed = 0, nPlane = 0, nScat = 0;
  bool vert = false, used = false;
};

void ReMIdTrain::beginJob()
{
  art::ServiceHandle<art::TFileService> tfs;
  if (fCreateTrainTrees) {
    fTreeS = tfs->make<TTree>("fTreeS", "kNN Input Variables for Signal");
    fTreeS->Branch("trackLength", &trackLength, "trackLength/F", 32000);
    fTreeS->Branch("dedxSep", &dedxSep, "dedxSep/F", 32000);
    fTreeS->Branch("scatSep", &scatSep, "scatSep/F", 32000);
    fTreeS->Branch("nuE", &nuE, "nuE/F", 32000);
    fTreeS->Branch("intType", &intType, "intType/I", 32000);
    fTreeS->Branch("visE", &visE, "visE/F", 32000);
    fTreeS->Branch("recoE", &recoE, "recoE/F", 32000);
    fTreeS->Branch("measFrac", &measFrac, "measFrac/F", 32000);
    fTreeB = tfs->make<TTree>("fTreeB", "kNN Input Variables for Background");
    fTreeB->Branch("trackLength", &trackLength, "trackLength/F", 32000);
    fTreeB->Branch("dedxSep", &dedxSep, "dedxSep/F", 32000);
    fTreeB->Branch("scatSep", &scatSep, "scatSep/F", 32000);
    fTreeB->Branch("nuE", &nuE, "nuE/F", 32000);
    fTreeB->Branch("intType", &intType, "intType/I", 32000);
    fTreeB->Branch("pdg", &pdg, "pdg/I", 32000);
    fTreeB->Branch("visE", &visE, "visE/F", 32000);
    fTreeB->Branch("recoE", &recoE, "recoE/F", 32000);
    fTreeB->Branch("measFrac", &measFrac, "measFrac/F", 32000);
  }
  if (fCreateSampleTrees) {
    fDedxSample = tfs->make<TTree>("fDedxSample", "Variables for Creating Dedx Sample Histograms");
    fDedxSample->Branch("dedx", &dedx, "dedx/F", 32000);
    fDedxSample->Branch("nDedx", &nDedx, "nDedx/I", 32000);
    fDedxSample->Branch("nDedxUsed", &nDedxUsed, "nDedxUsed/I", 32000);
    fDedxSample->Branch("distFromEnd", &dedxDistFromEnd, "distFromEnd/F", 32000);
    fDedxSample->Branch("trackLength", &trackLength, "trackLength/F", 32000);
    fDedxSample->Branch("nPlane", &nPlane, "nPlane/I", 32000);
    fDedxSample->Branch("pdg", &pdg, "pdg/I", 32000);
    fDedxSample->Branch("intType", &intType, "intType/I", 32000);
    fDedxSample->Branch("vert", &vert, "vert/O", 32000);
    fDedxSample->Branch("used", &used, "used/O", 32000);
    fDedxSample->Branch("nuE", &nuE, "nuE/F", 32000);
    fScatSample = tfs->make<TTree>("fScatSample", "Variables for Creating Scattering Sample Histograms");
    fScatSample->Branch("cosScat", &cosScat, "cosSact/F", 32000);
    fScatSample->Branch("distFromLastScat", &distFromLastScat, "distFromLastScat/F", 32000);
    fScatSample->Branch("scatVar", &scatVar, "scatVar/F", 32000);
    fScatSample->Branch("nScat", &nScat, "nScat/I", 32000);
    fScatSample->Branch("distFromEnd", &scatDistFromEnd, "distFromEnd/F", 32000);
    fScatSample->Branch("trackLength", &trackLength, "trackLength/F", 32000);
    fScatSample->Branch("nPlane", &nPlane, "nPlane/I", 32000);
    fScatSample->Branch("pdg", &pdg, "pdg/I", 32000);
    fScatSample->Branch("intType", &intType, "intType/I", 32000);
  }
}

void ReMIdTrain::analyze(const art::Event& evt)
{
  art::ServiceHandle<cheat::BackTracker> bt;
  auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(fSliceLabel);
  std::vector<art::Ptr<rb::Cluster>> slicePtrs;
  art::PtrVector<rb::CellHit> allHits;
  for (std::size_t i = 0; i < slices->size(); ++i) {
    slicePtrs.emplace_back(slices, i);
    for (const auto& h : (*slices)[i].AllCells()) allHits.push_back(h);
  }
  const art::FindManyP<rb::Track> fmTracks(slicePtrs, evt, fTrackLabel);

  double bestEff = 0;
  int type = kNoInteraction;
  int best = -1;
  for (std::size_t i = 0; i < slicePtrs.size(); ++i) {
    const auto nus = bt->SliceToNeutrinoInteractions(slicePtrs[i]->AllCells(), allHits, false);
    if (nus.empty() || !(nus[0].efficiency > bestEff)) continue;
    bestEff = nus[0].efficiency;
    best = static_cast<int>(i);
    const simb::MCTruth& truth = *nus[0].neutrinoInt;
    nuE = static_cast<float>(truth.GetNeutrino().Nu().E());
    visE = static_cast<float>(nus[0].energySlice);
    type = InteractionType(truth, type);
  }
  if (bestEff == 0 || best < 0 || slicePtrs[best]->IsNoise() || type == kNoInteraction) return;
  std::vector<art::Ptr<rb::Track>> tracks = fmTracks.at(static_cast<std::size_t>(best));
  if (tracks.empty()) return;
  const rb::Cluster& slice = *slicePtrs[best];
  recoE = static_cast<float>(slice.TotalGeV());
  intType = type;
  std::stable_sort(tracks.begin(), tracks.end(), SortByHits);

  std::set<int> primaries;
  for (const int id : bt->GetTrackIDList()) {
    const sim::Particle* mother = bt->TrackIDToMotherParticle(id);
    if (mother && mother->TrackId() == id) primaries.insert(id);
  }
  const std::vector<cheat::ParticleEffPur> matches = bt->TracksToParticles(tracks, primaries, {-11, 11}, slice.AllCells());
  const art::FindOneP<remid::ReMId> fmPID(tracks, evt, fPidLabel);

  // Sample pass.
  for (std::size_t t = 0; t < tracks.size(); ++t) {
    pdg = matches[t].pdg;
    const art::Ptr<remid::ReMId>& rec = fmPID.at(t);
    if (pdg == 0 || (!(matches[t].efficiency > 0) && !(matches[t].purity > 0)) || rec.isNull() || !rec->Contained())
      continue;
    const rb::Track& trk = *tracks[t];
    const double total = trk.TotalLength();
    trackLength = static_cast<float>(total);
    if (total > 6500) continue;
    nPlane = static_cast<int>(trk.ExtentPlane());
    if (!fCreateSampleTrees) continue;
    nDedx = static_cast<int>(rec->NDedx()) - 1;
    nDedxUsed = rec->NMeasurementPlanes();
    for (unsigned int j = 0; j < rec->NDedx(); ++j) {
      dedx = static_cast<float>(rec->Dedx(j));
      vert = rec->DedxVertex(j);
      used = rec->DedxUsed(j);
      dedxDistFromEnd = static_cast<float>(total * (1 - rec->DedxLocation(j)));
      fDedxSample->Fill();
    }
    nScat = static_cast<int>(rec->NScatters());
    for (unsigned int j = 0; j < rec->NScatters(); ++j) {
      cosScat = static_cast<float>(rec->CosScat(j));
      const double a = ClampedAcos(rec->CosScat(j));
      double run = 0, last = 0;
      const TVector3 at = rec->ScatLocation(j);
      for (std::size_t k = 0; k + 1 < trk.NTrajectoryPoints(); ++k) {
        const TVector3 p1 = trk.TrajectoryPoint(static_cast<unsigned int>(k + 1));
        last = (p1 - trk.TrajectoryPoint(static_cast<unsigned int>(k))).Mag();
        run += last;
        if (p1 == at) break;
      }
      distFromLastScat = static_cast<float>(last);
      scatDistFromEnd = static_cast<float>(total - run);
      scatVar = static_cast<float>(last > 0 ? a * a / last : (a == 0 ? 0 : INFINITY));
      fScatSample->Fill();
    }
  }

  if (!fCreateTrainTrees) return;
  auto fillFrom = [&](std::size_t t, TTree* tree) {
    const art::Ptr<remid::ReMId>& rec = fmPID.at(t);
    if (rec.isNull()) return;
    const int nm = rec->NMeasurementPlanes(), nv = rec->NVertexPlanes();
    measFrac = nm + nv > 0 ? static_cast<float>(nm) / static_cast<float>(nv + nm) : 0.f;
    if (!rec->Contained()) return;
    trackLength = static_cast<float>(tracks[t]->TotalLength());
    if (!(tracks[t]->TotalLength() < 6500)) return;
    pdg = matches[t].pdg;
    dedxSep = static_cast<float>(rec->DedxSeparation());
    scatSep = static_cast<float>(rec->ScatSeparation());
    tree->Fill();
  };
  if (type == 4 || type == 5) {
    int pion = -1, longestAll = -1;
    double pionLen = -1, allLen = -1;
    for (std::size_t t = 0; t < tracks.size(); ++t) {
      const double len = tracks[t]->TotalLength();
      if ((matches[t].pdg == 211 || matches[t].pdg == -211) && len > pionLen) pionLen = len, pion = static_cast<int>(t);
      if (len > allLen) allLen = len, longestAll = static_cast<int>(t);
    }
    const int use = pion >= 0 ? pion : longestAll;
    if (use >= 0) fillFrom(static_cast<std::size_t>(use), fTreeB);
  }
  else if (type >= 0 && type <= 3) {
    int muon = -1;
    for (std::size_t t = 0; t < tracks.size(); ++t)
      if (matches[t].pdg == 13 || matches[t].pdg == -13) muon = static_cast<int>(t);
    if (muon >= 0) fillFrom(static_cast<std::size_t>(muon), fTreeS);
  }
}

}  // namespace remid

DEFINE_ART_MODULE(remid::ReMIdTrain)
