// The cosmic-track study: per event, the three-dimensional tracks of one producer that reach far
// enough in z are histogrammed (directions, end points, lengths, hit positions and times, hit
// residuals about the local track line, the share of their slice's hits and signal), compared
// with the true muon on simulated events, and written to the "Cosmics" tree; at the end of the
// job the rate of selected tracks per second of the subruns' cosmic exposure is printed.
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Calibrator/Calibrator.h"
#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/Geo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "MCCheater/BackTracker.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Track.h"
#include "Simulation/ParticleNavigator.h"
#include "SummaryData/CosmicExposure.h"
#include "TH1D.h"
#include "TH1F.h"
#include "TH2D.h"
#include "TTree.h"
#include "TVector3.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Principal/SubRun.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/FindOne.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace trk {

struct CosmicTrackTree {
  int run, subrun, event, nevents, ntracks;
};
struct CosmicPurityEfficiency {
  float efficiency, purity;
};
struct CosmicSignalHitFraction {
  float signalFraction, hitFraction, signal, hits;
};

class CosmicTrackAna : public art::EDAnalyzer {
public:
  explicit CosmicTrackAna(fhicl::ParameterSet const& pset)
    : fMCTruthListLabel(pset.get<std::string>("MCTruthListLabel", "generator")),
      fCellHitsListLabel(pset.get<std::string>("CellHitsListLabel")),
      fTrackLabel(pset.get<std::string>("TrackLabel")),
      fExposureLabel(pset.get<std::string>("ExposureLabel"))
  {
    reconfigure(pset);
  }
  ~CosmicTrackAna() override = default;

  void reconfigure(fhicl::ParameterSet const& pset)
  {
    fMinSig = pset.get<double>("MinSig");
    fTrkLengthCut = pset.get<double>("TrkLengthCut");
  }

  void beginJob() override;
  void beginSubRun(const art::SubRun& sr) override;
  void analyze(const art::Event& evt) override;
  void endJob() override;

private:
  using SegmentMap = std::map<double, std::pair<std::pair<TVector3, TVector3>, TVector3>>;

  void TruthEvent(std::size_t nTracks);
  void TruthTrack(const rb::Track& track, const rb::Cluster& slice);
  void TrackStep(const rb::Track& track, const rb::Cluster& slice);
  static SegmentMap::const_iterator Bounds(const SegmentMap& map, double z);

  std::string fMCTruthListLabel, fCellHitsListLabel, fTrackLabel, fExposureLabel;
  double fMinSig = 0, fTrkLengthCut = 0;
  double fLiveTime = 0;
  unsigned int fNevents = 0;
  int fNTracks = 0;
  double fCellHalfDepthZ = 0;

  std::vector<CosmicPurityEfficiency> fPurityEfficiency;
  std::vector<CosmicSignalHitFraction> fSignalHitFraction;
  std::vector<TVector3> fTrackStartPos, fTrackEndPos;
  CosmicTrackTree fCosmicTrackTree{};
  CosmicPurityEfficiency fPurEff{};
  CosmicSignalHitFraction fSigHitFrac{};
  TVector3 fTrkStPos, fTrkEndPos;

  art::ServiceHandle<geo::Geometry> fGeom;
  art::ServiceHandle<cheat::BackTracker> fBT;

  TTree* fTree = nullptr;
  TH2D *fDcosRecoVsTrue[3], *fDcosDiffVsZLen[3];
  TH1D *fDcosDiff[3], *fPrimaryTrueEnergy, *fDcos[3], *fEnd[3], *fDir[3], *fStart[3], *fDiff[3];
  TH2D *fEndXY, *fEndZY, *fEndZX, *fStartXY, *fStartZY, *fStartZX, *fDirXY;
  TH1D *fFracHits, *fFracSig;
  TH2D *fFracHitsVsNum, *fTracksFoundVsLeft, *fTrackFindEff;
  TH1D *fTracksFound, *fRecoEff, *fTrackPurity, *fTrackEfficiency, *fCellHitSig, *fTrkSig, *fTrkCells;
  TH1D *fEndDistToEdge, *fVtxDistToEdge, *fTrackLength, *fCosCosmic, *fAzimuth, *fCosmicRate;
  TH1F* fNEventsHist;
  TH1D* fHitPos[3];
  TH2D *fHitXY, *fHitXZ, *fHitYZ;
  TH1D *fDeltaZEnd, *fDeltaEnd;
  TH2D *fDeltaZEndVsDCosZ, *fDeltaZBegVsDCosZ, *fDeltaZEndVsDistToEdge;
  // Per view (0 = X, 1 = Y).
  TH1D *fCellH[2], *fPlaneH[2], *fResiduals[2], *fHitTNS[2];
  TH2D *fViewH[2], *fResidVsCos[2], *fResidVsAz[2];
};

void CosmicTrackAna::beginJob()
{
  art::ServiceHandle<art::TFileService> tfs;
  const char* xyz[3] = {"X", "Y", "Z"};
  for (int k = 0; k < 3; ++k) {
    const std::string c = xyz[k];
    fDcosRecoVsTrue[k] = tfs->make<TH2D>(("dcos" + c + "RecoVsTrue").c_str(),
                                         (";dcos " + c + "_{true};dcos " + c + "_{reco}").c_str(), 250, -1, 1, 250, -1, 1);
  }
  fDcosDiffVsZLen[0] = tfs->make<TH2D>("dcosXDiffVsZLen", ";Z length (cm);dcos_{X} Fractional Difference", 1320, 0,
                                       6600, 200, -1, 5);
  fDcosDiffVsZLen[1] = tfs->make<TH2D>("dcosYDiffVsZLen", ";Z length (cm);dcos_{Y} Fractional Difference", 1320, 0,
                                       6600, 200, -1, 3);
  fDcosDiffVsZLen[2] = tfs->make<TH2D>("dcosZDiffVsZLen", ";Z length (cm);dcos_{Z} Fractional Difference", 1320, 0,
                                       6600, 200, -1, 3);
  for (int k = 0; k < 3; ++k) {
    const std::string c = xyz[k];
    fDcosDiff[k] = tfs->make<TH1D>(("dcos" + c + "Diff").c_str(), (";dcos_{" + c + "} Fractional Difference;").c_str(),
                                   200, -1, 3);
  }
  fPrimaryTrueEnergy = tfs->make<TH1D>("primaryTrueEnergy", ";True Energy (GeV);", 200, 0, 50);
  for (int k = 0; k < 3; ++k) {
    const std::string c = xyz[k];
    fDcos[k] = tfs->make<TH1D>(("dcos" + c).c_str(), (";dcos_{" + c + "};").c_str(), 101, -1, 1);
  }
  for (int k = 0; k < 3; ++k) {
    const std::string c = xyz[k];
    const bool z = k == 2;
    fEnd[k] = tfs->make<TH1D>(("end" + c).c_str(), (";End " + c + " (cm)").c_str(), z ? 1300 : 480, z ? 0 : -1200,
                              z ? 6500 : 1200);
  }
  fEndXY = tfs->make<TH2D>("endXY", ";End X (cm); End Y (cm)", 480, -1200, 1200, 480, -1200, 1200);
  fEndZY = tfs->make<TH2D>("endZY", ";End Z (cm); End Y (cm)", 1300, 0, 6500, 480, -1200, 1200);
  fEndZX = tfs->make<TH2D>("endZX", ";End Z (cm); End X (cm)", 1300, 0, 6500, 480, -1200, 1200);
  for (int k = 0; k < 3; ++k) {
    const std::string c = xyz[k];
    fDir[k] = tfs->make<TH1D>(("dir" + c).c_str(), (";Direction " + c + " (cm)").c_str(), 100, -1.1, 1.1);
  }
  for (int k = 0; k < 3; ++k) {
    const std::string c = xyz[k];
    const bool z = k == 2;
    fStart[k] = tfs->make<TH1D>(("start" + c).c_str(), (";Start " + c + " (cm)").c_str(), z ? 1300 : 480,
                                z ? 0 : -1200, z ? 6500 : 1200);
  }
  fStartXY = tfs->make<TH2D>("startXY", ";Start X (cm); Start Y (cm)", 480, -1200, 1200, 480, -1200, 1200);
  fStartZY = tfs->make<TH2D>("startZY", ";Start Z (cm); Start Y (cm)", 1300, 0, 6500, 480, -1200, 1200);
  fStartZX = tfs->make<TH2D>("startZX", ";Start Z (cm); Start X (cm)", 1300, 0, 6500, 480, -1200, 1200);
  fDiff[0] = tfs->make<TH1D>("diffX", ";End-Start X (cm)", 1000, 0, 1000);
  fDiff[1] = tfs->make<TH1D>("diffY", ";End-Start Y (cm)", 1000, 0, 1000);
  fDiff[2] = tfs->make<TH1D>("diffZ", ";End-Start Z (cm)", 3000, 0, 1500);
  fDirXY = tfs->make<TH2D>("dirXY", ";Prong Direction X;Prong Direction Y", 101, -1, 1, 101, -1, 1);
  fFracHits = tfs->make<TH1D>("fractionHitsUsed", ";Used/Total (Hits);Spills", 100, 0, 1);
  fFracSig = tfs->make<TH1D>("fractionSigUsed", ";Used/Total (Signal);Spills", 100, 0, 1);
  fFracHitsVsNum = tfs->make<TH2D>("fractionHitsUsedVsNum", ";Total Hits; Fraction Used", 250, 0, 500, 100, 0, 1);
  fTracksFoundVsLeft = tfs->make<TH2D>("tracksFoundVsLeft", ";True tracks;Reco tracks", 25, 0, 125, 25, 0, 125);
  fTracksFound = tfs->make<TH1D>("tracksFound", ";Reco tracks;", 25, 0, 125);
  fTrackFindEff = tfs->make<TH2D>("trackfindeff", ";True tracks;Reco Efficiency", 20, 0, 10, 100, 0, 1);
  fRecoEff = tfs->make<TH1D>("recoeff", ";Reco Efficiency", 100, 0, 1);
  fTrackPurity = tfs->make<TH1D>("trackPurity", ";Tracking Purity; Tracks", 100, 0, 2);
  fTrackEfficiency = tfs->make<TH1D>("trackEfficiency", ";Tracking Efficiency; Tracks", 100, 0, 2);
  fCellHitSig = tfs->make<TH1D>("cellHitSig", ";PE;Cell Hits", 100, 0, 100);
  fTrkSig = tfs->make<TH1D>("trksig", ";Track Signal (Q);counts", 100, 0, 100000);
  fTrkCells = tfs->make<TH1D>("fTrkCells", ";Number of Track Cell Hits", 500, 0, 500);
  fEndDistToEdge = tfs->make<TH1D>("endDistToEdge", ";Distance (cm);", 50, 0, 500);
  fVtxDistToEdge = tfs->make<TH1D>("vtxDistToEdge", ";Distance (cm);", 50, 0, 500);
  fTrackLength = tfs->make<TH1D>("trackLength", ";Track Length (cm);", 550, 0, 6600);
  fCosCosmic = tfs->make<TH1D>("coscosmic", ";cos#theta", 100, 0, 1);
  fAzimuth = tfs->make<TH1D>("azimuth", ";#phi", 36, 0, 360);
  fCosmicRate = tfs->make<TH1D>("cosmicrate", ";Cosmic Rate (Hz)", 1, 0, 10000);
  fNEventsHist = tfs->make<TH1F>("fNEvents", ";;Number of events", 2, 0, 2);
  fHitPos[0] = tfs->make<TH1D>("hitXPosition", ";Hit X (cm);Reco Hits", 480, -1200, 1200);
  fHitPos[1] = tfs->make<TH1D>("hitYPosition", ";Hit Y (cm);Reco Hits", 480, -1200, 1200);
  fHitPos[2] = tfs->make<TH1D>("hitZPosition", ";Hit Z (cm);Reco Hits", 1300, 0, 6500);
  fHitXY = tfs->make<TH2D>("hitXYPosition", ";Hit X (cm);Hit Y (cm)", 20, -200, 200, 50, -250, 250);
  fHitXZ = tfs->make<TH2D>("hitXZPosition", ";Hit Z (cm);Hit X (cm)", 150, 0, 1500, 40, -200, 200);
  fHitYZ = tfs->make<TH2D>("hitYZPosition", ";Hit Z (cm);Hit Y (cm)", 150, 0, 1500, 50, -250, 250);
  fDeltaZEnd = tfs->make<TH1D>("deltaZEnd", ";#Delta Z_{end} (cm);Tracks", 200, -100, 100);
  fDeltaEnd = tfs->make<TH1D>("deltaEnd", ";#Delta_{end} (cm);Tracks", 200, -100, 100);
  fDeltaZEndVsDCosZ = tfs->make<TH2D>("deltaZEndVsDCosZ", ";#Delta Z_{end} (cm);dZ/dS;", 200, -100, 100, 20, -1, 1);
  fDeltaZBegVsDCosZ = tfs->make<TH2D>("deltaZBegVsDCosZ", ";#Delta Z_{start} (cm);dZ/dS;", 200, -100, 100, 20, -1, 1);
  fDeltaZEndVsDistToEdge = tfs->make<TH2D>("deltaZEndVsDistToEdge", ";#Delta Z_{end} (cm);Distance to Edge (cm);",
                                           200, -100, 100, 200, -100, 100);
  for (int v = 0; v < 2; ++v) {
    const std::string V = v == 0 ? "X" : "Y";
    fCellH[v] = tfs->make<TH1D>(("fCell" + V).c_str(), ";cell #", 384, -0.5, 383.5);
    fPlaneH[v] = tfs->make<TH1D>(("fPlane" + V).c_str(), ";plane #", 960, 0, 959.5);
    fViewH[v] = tfs->make<TH2D>(("View" + V).c_str(), ";Plane no. ;Cell no.", 960, 0, 959.5, 384, 0, 383.5);
    fResiduals[v] = tfs->make<TH1D>(("residuals" + V).c_str(), ";Residual (cm);Hits", 400, 0, 1000);
    fResidVsCos[v] = tfs->make<TH2D>(("residVsCos" + V).c_str(), ";Residual (cm);cos(#theta)", 200, 0, 1000, 100, -1, 1);
    fResidVsAz[v] = tfs->make<TH2D>(("residVsAz" + V).c_str(), ";Residual (cm);#phi", 200, 0, 1000, 180, 0, 360);
    fHitTNS[v] = tfs->make<TH1D>(("HitTNS" + V).c_str(), ";Time (ns);hits", 70000, -100000, 600000);
  }

  fTree = tfs->make<TTree>("Cosmics", "CosmicTrackAna Tree");
  fTree->Branch("fCosmicTrackTree", &fCosmicTrackTree, "run/I:subrun/I:event/I:nevents/I:ntracks/I", 32000);
  fTree->Branch("efficiencyPurity", &fPurEff, "efficiency/F:purity/F", 32000);
  fTree->Branch("signalHitFraction", &fSigHitFrac, "signalFraction/F:hitFraction/F:signal/F:hits/F", 32000);
  fTree->Branch("trackStartPos", &fTrkStPos, 32000, 99);
  fTree->Branch("trackEndPos", &fTrkEndPos, 32000, 99);
}

void CosmicTrackAna::beginSubRun(const art::SubRun& sr)
{
  art::Handle<sumdata::CosmicExposure> exposure;
  if (!sr.getByLabel(fExposureLabel, exposure) || !exposure.isValid()) {
    mf::LogError("CosmicTrackAna") << "No Cosmic Exposure Info";
    return;
  }
  fLiveTime += exposure->totlivetime;
}

void CosmicTrackAna::analyze(const art::Event& evt)
{
  if (fCellHalfDepthZ < 1.0) {
    const geo::CellGeo* cell = fGeom->Plane(0)->Cell(0);
    fCellHalfDepthZ = cell->HalfD();
    LOG_DEBUG("CosmicTrackAna") << "cell half depth: " << cell->HalfD() << "\n"
                                << "cell half width: " << cell->HalfW() << "\n"
                                << "cell half leng:  " << cell->HalfL();
  }
  art::ServiceHandle<calib::Calibrator> calibrator;  // must be configured: the tracks' RecoHit uses it
  (void)calibrator;

  ++fNevents;
  fCosmicTrackTree.run = static_cast<int>(evt.run());
  fCosmicTrackTree.subrun = static_cast<int>(evt.subRun());
  fCosmicTrackTree.event = static_cast<int>(evt.id().event());
  fCosmicTrackTree.nevents = static_cast<int>(fNevents);
  fNEventsHist->Fill(1);

  auto tracks = evt.getValidHandle<std::vector<rb::Track>>(fTrackLabel);
  if (tracks->empty()) {
    mf::LogWarning("CTAWarn") << "There are " << 0 << " Tracks in this event, skip";
    return;
  }
  LOG_DEBUG("CosmicTrackAna") << "There are " << tracks->size() << " Tracks in this event";
  TruthEvent(tracks->size());

  const art::FindOne<rb::Cluster> slices(tracks, evt, fTrackLabel);
  fPurityEfficiency.clear();
  fSignalHitFraction.clear();
  fTrackStartPos.clear();
  fTrackEndPos.clear();
  int selected = 0;
  for (std::size_t i = 0; i < tracks->size(); ++i) {
    const rb::Track& track = (*tracks)[i];
    const cet::maybe_ref<const rb::Cluster> slice = slices.at(i);
    if (!slice.isValid() || !track.Is3D()) continue;
    if (!(std::fabs(track.Stop().Z() - track.Start().Z()) > fTrkLengthCut)) continue;
    TruthTrack(track, slice.ref());
    ++selected;
    TrackStep(track, slice.ref());
  }
  fTracksFound->Fill(selected);
  fNTracks += selected;
  fCosmicTrackTree.ntracks = selected;

  const std::size_t n = fPurityEfficiency.size();
  if (fSignalHitFraction.size() != n || fTrackStartPos.size() != n || fTrackEndPos.size() != n) {
    mf::LogWarning("CosmicTrackAna") << "vectors for filling tree are not of the same size: " << n << " "
                                     << fSignalHitFraction.size() << " " << fTrackStartPos.size() << " "
                                     << fTrackEndPos.size();
    return;
  }
  for (std::size_t i = 0; i < n; ++i) {
    fPurEff = fPurityEfficiency[i];
    fSigHitFrac = fSignalHitFraction[i];
    fTrkStPos = fTrackStartPos[i];
    fTrkEndPos = fTrackEndPos[i];
    fTree->Fill();
  }
}

void CosmicTrackAna::TruthEvent(std::size_t nTracks)
{
  if (!fBT->HaveTruthInfo()) return;
  const sim::ParticleNavigator& nav = fBT->ParticleNavigator();
  std::vector<const sim::Particle*> muons;
  for (int i = 0; i < nav.NumberOfPrimaries(); ++i) {
    const sim::Particle* p = nav.Primary(i);
    if (p && std::abs(p->PdgCode()) == 13 && !fBT->ParticleToFLSHit(p->TrackId()).empty()) muons.push_back(p);
  }
  const std::size_t nMC = muons.size();
  if (nMC == 0) {
    mf::LogWarning("CTAWarn") << "Failed to find any Mother particles leaving" << " hits in the detector, bail";
    return;
  }
  LOG_DEBUG("CosmicTrackAna") << "There are " << nMC << " Mother particles leaving hits in the detector";
  for (const sim::Particle* p : muons) fPrimaryTrueEnergy->Fill(p->E(0));
  fTracksFoundVsLeft->Fill(static_cast<double>(nMC), static_cast<double>(nTracks));
  if (nMC < nTracks)
    mf::LogVerbatim("CosmicTrackAna") << "reconstructed more tracks than generated: " << nTracks << " vs " << nMC;
  const double ratio = static_cast<double>(nTracks) / static_cast<double>(nMC);
  fTrackFindEff->Fill(static_cast<double>(nMC), ratio);
  fRecoEff->Fill(ratio);
}

void CosmicTrackAna::TruthTrack(const rb::Track& track, const rb::Cluster& slice)
{
  if (!fBT->HaveTruthInfo()) return;
  const TVector3 dir = track.Dir();
  const TVector3 reco = dir * (1 / dir.Mag());
  const art::PtrVector<rb::CellHit> hits = track.AllCells();
  const auto ides = fBT->HitsToTrackIDE(hits);
  if (ides.empty()) return;
  const sim::Particle* p = fBT->TrackIDToParticle(ides[0].trackID);
  if (!p) return;
  const TVector3 truth = TVector3(p->Px(0), p->Py(0), p->Pz(0)) * (1 / p->P(0));
  for (int k = 0; k < 3; ++k) {
    fDcosRecoVsTrue[k]->Fill(truth[k], reco[k]);
    const double diff = (reco[k] - truth[k]) / truth[k];
    fDcosDiff[k]->Fill(diff);
    fDcosDiffVsZLen[k]->Fill(track.ExtentZ(), diff);
  }
  const TVector3 dEnd = track.Stop() - TVector3(p->EndX(), p->EndY(), p->EndZ());
  const TVector3 dBeg = track.Start() - TVector3(p->Vx(0), p->Vy(0), p->Vz(0));
  fDeltaZEnd->Fill(dEnd.Z());
  fDeltaEnd->Fill(dEnd.Mag());
  fDeltaZEndVsDCosZ->Fill(dEnd.Z(), dir.Z());
  double stop[3] = {track.Stop().X(), track.Stop().Y(), track.Stop().Z()};
  fDeltaZEndVsDistToEdge->Fill(dEnd.Z(),
                               geo::DistToEdge(stop, fGeom->DetHalfWidth(), fGeom->DetHalfHeight(), fGeom->DetLength()));
  fDeltaZBegVsDCosZ->Fill(dBeg.Z(), dir.Z());

  const std::set<int> ids{ides[0].trackID};
  CosmicPurityEfficiency pe;
  pe.purity = static_cast<float>(fBT->HitCollectionPurity(ids, hits, nullptr, nullptr, false));
  pe.efficiency = static_cast<float>(fBT->HitCollectionEfficiency(ids, hits, slice.AllCells(), geo::kXorY, nullptr, false));
  fTrackPurity->Fill(pe.purity);
  fTrackEfficiency->Fill(pe.efficiency);
  fPurityEfficiency.push_back(pe);
}

CosmicTrackAna::SegmentMap::const_iterator CosmicTrackAna::Bounds(const SegmentMap& map, double z)
{
  const auto contains = [z](const SegmentMap::const_iterator& it) {
    return it->second.first.first.Z() <= z && z <= it->second.first.second.Z();
  };
  auto it = map.lower_bound(z);
  if (it == map.end()) --it;
  while (!contains(it) && it != map.begin()) --it;
  return it;
}

void CosmicTrackAna::TrackStep(const rb::Track& track, const rb::Cluster& slice)
{
  float sliceHits = 0, sliceSignal = 0;
  for (unsigned int i = 0; i < slice.NCell(); ++i) {
    const art::Ptr<rb::CellHit> h = slice.Cell(i);
    if (!(h->PE() > fMinSig)) continue;
    fCellHitSig->Fill(h->PE());
    sliceHits += 1;
    sliceSignal += h->PE();
  }

  const TVector3 start = track.Start(), end = track.Stop(), dir = track.Dir();
  const double length = track.TotalLength();
  const float cosz = static_cast<float>(-dir.Y() / dir.Mag());
  float azimuth = static_cast<float>(std::atan2(dir.X() / dir.Mag(), -dir.Z() / dir.Mag()) * 180 / M_PI);
  if (azimuth < 0) azimuth += 360;
  fAzimuth->Fill(azimuth);
  fCosCosmic->Fill(cosz);
  fTrackStartPos.push_back(start);
  fTrackEndPos.push_back(end);

  for (int k = 0; k < 3; ++k) fStart[k]->Fill(start[k]), fEnd[k]->Fill(end[k]);
  fStartXY->Fill(start.X(), start.Y());
  fStartZY->Fill(start.Z(), start.Y());
  fStartZX->Fill(start.Z(), start.X());
  fEndXY->Fill(end.X(), end.Y());
  fEndZY->Fill(end.Z(), end.Y());
  fEndZX->Fill(end.Z(), end.X());
  fTrackLength->Fill(length);

  // Local segments about each trajectory point, one cell half depth either side in z.
  const std::vector<TVector3>& traj = track.Trajectory();
  SegmentMap segments;
  const double h = fCellHalfDepthZ;
  if (traj.size() >= 2) {
    for (std::size_t k = 0; k < traj.size(); ++k) {
      const TVector3 d = k + 1 < traj.size() ? traj[k + 1] - traj[k] : traj[k] - traj[k - 1];
      const TVector3 step = h * d * (1 / d.Z());
      segments[traj[k].Z()] = {{traj[k] - step, traj[k] + step}, d};
    }
  }

  for (unsigned int i = 0; i < track.NCell(); ++i) {
    const art::Ptr<rb::CellHit> hit = track.Cell(i);
    const int v = hit->View() == geo::kY ? 1 : 0;
    fCellH[v]->Fill(hit->Cell());
    fPlaneH[v]->Fill(hit->Plane());
    fViewH[v]->Fill(hit->Plane(), hit->Cell());
    const rb::RecoHit rh = track.RecoHit(hit);
    if (!rh.IsCalibrated()) continue;
    const TVector3 P(rh.X(), rh.Y(), rh.Z());
    if (!segments.empty()) {
      double xyz[3];
      fGeom->Plane(hit->Plane())->Cell(hit->Cell())->GetCenter(xyz);
      const auto& seg = Bounds(segments, xyz[2])->second.first;
      const TVector3& lo = seg.first;
      const TVector3& up = seg.second;
      const double resid = (P - lo).Cross(P - up).Mag() / (up - lo).Mag();
      fResidVsCos[v]->Fill(resid, cosz);
      fResidVsAz[v]->Fill(resid, azimuth);
      fResiduals[v]->Fill(resid);
    }
    fHitPos[0]->Fill(P.X());
    fHitPos[1]->Fill(P.Y());
    fHitPos[2]->Fill(P.Z());
    fHitXY->Fill(P.X(), P.Y());
    fHitXZ->Fill(P.Z(), P.X());
    fHitYZ->Fill(P.Z(), P.Y());
    fHitTNS[v]->Fill(hit->TNS());
  }

  const float trackSignal = static_cast<float>(track.TotalPE()), trackCells = static_cast<float>(track.NCell());
  const TVector3 unit = dir * (1 / dir.Mag());
  for (int k = 0; k < 3; ++k) fDcos[k]->Fill(unit[k]), fDir[k]->Fill(dir[k]);
  fDirXY->Fill(dir.X(), dir.Y());
  fDiff[0]->Fill(track.ExtentX());
  fDiff[1]->Fill(track.ExtentY());
  fDiff[2]->Fill(track.ExtentZ());
  double s[3] = {start.X(), start.Y(), start.Z()}, e[3] = {end.X(), end.Y(), end.Z()};
  fVtxDistToEdge->Fill(geo::DistToEdge(s, fGeom->DetHalfWidth(), fGeom->DetHalfHeight(), fGeom->DetLength()));
  fEndDistToEdge->Fill(geo::DistToEdge(e, fGeom->DetHalfWidth(), fGeom->DetHalfHeight(), fGeom->DetLength()));
  fTrkSig->Fill(trackSignal);
  fTrkCells->Fill(trackCells);

  CosmicSignalHitFraction f;
  f.signalFraction = trackSignal / sliceSignal;
  f.hitFraction = trackCells / sliceHits;
  f.signal = trackSignal;
  f.hits = trackCells;
  fSignalHitFraction.push_back(f);
  fFracHitsVsNum->Fill(sliceHits, f.hitFraction);
  fFracHits->Fill(f.hitFraction);
  fFracSig->Fill(f.signalFraction);
}

void CosmicTrackAna::endJob()
{
  if (fNevents == 0 || fLiveTime == 0) return;
  const float rate = static_cast<float>(fNTracks / fLiveTime);
  mf::LogVerbatim("CosmicTrackAna") << "There are: " << fNTracks << " cosmic tracks selected in this job.\n"
                                    << "Livetime is " << fLiveTime << " according to CosmicExposure.\n"
                                    << "Note, livetime is for FULL SUBRUN, "
                                    << "so rate is wrong if haven't run full subrun.\n"
                                    << "The cosmic rate is therefore " << rate << " Hz \n";
  fCosmicRate->Fill(rate);
}

}  // namespace trk

DEFINE_ART_MODULE(trk::CosmicTrackAna)
