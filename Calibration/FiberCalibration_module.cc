// Fibre light speed from through-going tracks: the track's calibration hits of three path
// qualities form a timing track record, whose fibre-velocity fit (hit time against readout
// distance) is kept when enough hits stay in the fit and the views are balanced. One record per
// kept track, associated with it, and one entry of the "FiberCalib" tree.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "CalibrationDataProducts/Products.h"
#include "Geometry/Geometry.h"
#include "Geometry/LiveGeometry.h"
#include "TH1.h"
#include "TTree.h"
#include "Utilities/AssociationUtil.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "fhiclcpp/ParameterSet.h"

namespace calib {

class FiberCalibration : public art::EDProducer {
public:
  explicit FiberCalibration(const fhicl::ParameterSet& pset);
  void reconfigure(const fhicl::ParameterSet& pset);
  void beginJob() override;
  void produce(art::Event& evt) override;

private:
  void clearNTuple();

  std::string fTrackLabel, fPCHitLabel, fQualXYLabel, fQualZLabel, fQualAvgLabel;
  double fFiducialX, fFiducialY, fFiducialZ, fMinZ, fMaxZ;
  bool fUseLiveGeo;
  int fTrackPlanes, fStartPlaneDiff, fEndPlaneDiff;
  double fTimeRes;
  int fFitCells;
  double fFitFrac, fAsy;

  TTree* fTree = nullptr;
  int fRun = 0, fSubRun = 0, fEvent = 0, fCosmicTr = 0;
  float fSX, fSY, fSZ, fEX, fEY, fEZ, fPLength;
  int fMinPl, fMaxPl, fMinPlX, fMaxPlX, fMinPlY, fMaxPlY;
  int fNCalT, fNCalX, fNCalY, fNFitT, fNFitX, fNFitY;
  float fFiberSpeed, fBeta;
};

FiberCalibration::FiberCalibration(const fhicl::ParameterSet& pset)
{
  reconfigure(pset);
  clearNTuple();
  produces<std::vector<caldp::TCTrack>>();
  produces<art::Assns<caldp::TCTrack, rb::Track>>();
}

void FiberCalibration::reconfigure(const fhicl::ParameterSet& pset)
{
  fTrackLabel = pset.get<std::string>("TrackLabel");
  fPCHitLabel = pset.get<std::string>("PCHitLabel");
  fQualXYLabel = pset.get<std::string>("QualXYLabel");
  fQualZLabel = pset.get<std::string>("QualZLabel");
  fQualAvgLabel = pset.get<std::string>("QualAvgLabel");
  fFiducialX = pset.get<double>("FiducialX");
  fFiducialY = pset.get<double>("FiducialY");
  fFiducialZ = pset.get<double>("FiducialZ");
  fMinZ = pset.get<double>("MinZ");
  fMaxZ = pset.get<double>("MaxZ");
  fUseLiveGeo = pset.get<bool>("UseLiveGeo");
  fTrackPlanes = pset.get<int>("TrackPlanes");
  fStartPlaneDiff = pset.get<int>("StartPlaneDiff");
  fEndPlaneDiff = pset.get<int>("EndPlaneDiff");
  fTimeRes = pset.get<double>("TimeRes");
  fFitCells = pset.get<int>("FitCells");
  fFitFrac = pset.get<double>("FitFrac");
  fAsy = pset.get<double>("Asy");
}

void FiberCalibration::beginJob()
{
  // Kept as the study always had it: every histogram made after this carries its sum of weights.
  TH1::SetDefaultSumw2(true);
  art::ServiceHandle<art::TFileService> tfs;
  fTree = tfs->make<TTree>("FiberCalib", "Fiber Calibaration");
  fTree->Branch("run", &fRun, "run/I");
  fTree->Branch("subrun", &fSubRun, "subrun/I");
  fTree->Branch("event", &fEvent, "event/I");
  fTree->Branch("cosmictr", &fCosmicTr, "cosmictr/I");
  fTree->Branch("sX", &fSX, "sX/F");
  fTree->Branch("sY", &fSY, "sY/F");
  fTree->Branch("sZ", &fSZ, "sZ/F");
  fTree->Branch("eX", &fEX, "eX/F");
  fTree->Branch("eY", &fEY, "eY/F");
  fTree->Branch("eZ", &fEZ, "eZ/F");
  fTree->Branch("plength", &fPLength, "plength/F");
  fTree->Branch("minPl", &fMinPl, "minPl/I");
  fTree->Branch("maxPl", &fMaxPl, "maxPl/I");
  fTree->Branch("minPlX", &fMinPlX, "minPlX/I");
  fTree->Branch("maxPlX", &fMaxPlX, "maxPlX/I");
  fTree->Branch("minPlY", &fMinPlY, "minPlY/I");
  fTree->Branch("maxPlY", &fMaxPlY, "maxPlY/I");
  fTree->Branch("ncellscalT", &fNCalT, "ncellscalT/I");
  fTree->Branch("ncellscalX", &fNCalX, "ncellscalX/I");
  fTree->Branch("ncellscalY", &fNCalY, "ncellscalY/I");
  fTree->Branch("ncellsfitT", &fNFitT, "ncellsfitT/I");
  fTree->Branch("ncellsfitX", &fNFitX, "ncellsfitX/I");
  fTree->Branch("ncellsfitY", &fNFitY, "ncellsfitY/I");
  fTree->Branch("fiberspeed", &fFiberSpeed, "fiberspeed/F");
  fTree->Branch("beta", &fBeta, "beta/F");
}

void FiberCalibration::clearNTuple()
{
  fSX = fSY = fSZ = fEX = fEY = fEZ = -999;
  fPLength = -5;
  fMinPl = fMaxPl = fMinPlX = fMaxPlX = fMinPlY = fMaxPlY = -5;
  fBeta = -5;
  fNCalT = fNCalX = fNCalY = fNFitT = fNFitX = fNFitY = 0;
  fFiberSpeed = -99;
}

void FiberCalibration::produce(art::Event& evt)
{
  const geo::Geometry& geom = *art::ServiceHandle<geo::Geometry>();
  const auto det = static_cast<onyxdaq::cnv::DetId>(geom.DetId());
  art::ServiceHandle<geo::LiveGeometry> live;

  auto records = std::make_unique<std::vector<caldp::TCTrack>>();
  auto assns = std::make_unique<art::Assns<caldp::TCTrack, rb::Track>>();

  const auto tracks = evt.getValidHandle<std::vector<rb::Track>>(fTrackLabel);
  std::vector<art::Ptr<rb::Track>> trackPtrs;
  for (std::size_t i = 0; i < tracks->size(); ++i) trackPtrs.emplace_back(tracks, i);
  const art::FindManyP<caldp::PCHit> fm[3] = {
    art::FindManyP<caldp::PCHit>(trackPtrs, evt, art::InputTag(fPCHitLabel, fQualXYLabel)),
    art::FindManyP<caldp::PCHit>(trackPtrs, evt, art::InputTag(fPCHitLabel, fQualZLabel)),
    art::FindManyP<caldp::PCHit>(trackPtrs, evt, art::InputTag(fPCHitLabel, fQualAvgLabel))};
  fRun = int(evt.run());
  fSubRun = int(evt.subRun());
  fEvent = int(evt.event());

  if (det == onyxdaq::cnv::kFARDET && fUseLiveGeo) {
    fMinZ = live->InstrumentedDetFront();
    fMaxZ = live->InstrumentedDetBack();
  }
  const double halfW = geom.DetHalfWidth(), halfH = geom.DetHalfHeight();
  const double xEdge = halfW - fFiducialX, yEdge = halfH - fFiducialY;
  const double zLo = fFiducialZ + std::max(0.0, fMinZ), zHi = fMaxZ - fFiducialZ;

  for (std::size_t i = 0; i < trackPtrs.size(); ++i) {
    clearNTuple();
    std::vector<art::Ptr<caldp::PCHit>> hits;
    for (const auto& f : fm)
      if (f.isValid()) {
        const auto& h = f.at(i);
        hits.insert(hits.end(), h.begin(), h.end());
      }
    if (hits.size() <= 1) continue;

    const rb::Track& track = *trackPtrs[i];
    const TVector3 start = track.Start(), stop = track.Stop();
    fCosmicTr = int(i);
    fSX = start.X();
    fSY = start.Y();
    fSZ = start.Z();
    fEX = stop.X();
    fEY = stop.Y();
    fEZ = stop.Z();
    fPLength = (stop - start).Mag();

    // A track must enter and leave through the box's margins; there is no floor for the start
    // and no ceiling for the stop (cosmic muons come from above).
    const bool startInside = -xEdge < fSX && fSX < xEdge && fSY < yEdge && zLo < fSZ && fSZ < zHi;
    const bool stopInside = -xEdge < fEX && fEX < xEdge && fEY > -yEdge && zLo < fEZ && fEZ < zHi;
    if (startInside || stopInside) continue;

    caldp::TCTrack rec;
    rec.SetStart(start);
    rec.SetStop(stop);
    rec.SetTotalLength(fPLength);
    for (const auto& h : hits)
      if (!(h->ReadDist() < 0)) rec.Add(h);

    fNCalT = int(rec.NPCHit());
    fNCalX = int(rec.NXPCHit());
    fNCalY = int(rec.NYPCHit());
    fMinPlX = rec.MinPlane(geo::kX);
    fMinPlY = rec.MinPlane(geo::kY);
    fMaxPlX = rec.MaxPlane(geo::kX);
    fMaxPlY = rec.MaxPlane(geo::kY);
    fMinPl = rec.MinPlane(geo::kXorY);
    fMaxPl = rec.MaxPlane(geo::kXorY);
    // A view without hits has the extreme planes INT_MAX and -INT_MAX, whose differences below
    // overflow: such a record (one view only, or no hit left after the distance cut) cannot pass
    // the view cuts and is skipped first.
    if (fNCalX == 0 || fNCalY == 0) continue;
    if (!(fMaxPl - fMinPl >= fTrackPlanes && std::abs(fMinPlX - fMinPlY) <= fStartPlaneDiff &&
          std::abs(fMaxPlX - fMaxPlY) <= fEndPlaneDiff))
      continue;

    std::vector<double> resids;
    double icept = 0, chi2 = 0;
    fFiberSpeed = rec.CalculateFiberVelocity(fTimeRes, &resids, &icept, &chi2, det, false, true);
    fNFitT = int(resids.size());
    if (!(fNFitT >= fFitCells && double(fNFitT) / double(fNCalT) >= fFitFrac)) continue;

    fNFitX = int(rec.NXPCHit());
    fNFitY = int(rec.NYPCHit());
    const double asym = double(fNFitY - fNFitX) / double(fNFitY + fNFitX);
    if (std::fabs(asym) > fAsy) continue;

    resids.clear();
    double icept2 = 0;
    fBeta = rec.CalculateMuonVelocity(&resids, &icept2, &chi2, det, rec.FiberVelocity());

    records->push_back(rec);
    util::CreateAssn(*this, evt, *records, trackPtrs[i], *assns);
    fTree->Fill();
  }
  evt.put(std::move(records));
  evt.put(std::move(assns));
}

}  // namespace calib

DEFINE_ART_MODULE(calib::FiberCalibration)
