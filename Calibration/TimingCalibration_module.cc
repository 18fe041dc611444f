// Per-track DCM mean times: the hits of each track's timing record, grouped by absolute DCM,
// corrected for the readout distance, the particle's flight at c and the light's travel along
// the fibre, give one weighted mean per DCM with enough hits. Since all hits of a track come
// from one crossing, the means of one record compare the DCM clocks. One entry of the
// "TimingCalib" tree per kept track.
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CalibrationDataProducts/Products.h"
#include "DAQChannelMap/DAQChannelMap.h"
#include "Geometry/Geometry.h"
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

class TimingCalibration : public art::EDProducer {
public:
  explicit TimingCalibration(const fhicl::ParameterSet& pset);
  void reconfigure(const fhicl::ParameterSet& pset);
  void beginJob() override;
  void produce(art::Event& evt) override;

private:
  void clearNTuple();

  std::string fTCTrackLabel, fTrackLabel;
  int fMinDCMHits, fMinDCM;
  bool fDebug;
  // Read and held for configurations shared with the fibre study; no step uses them.
  double fFitFrac, fAsy, fFiducialX, fFiducialY, fFiducialZ, fTimeRes;
  int fFitCells, fTrackPlanes, fStartPlaneDiff, fEndPlaneDiff;

  std::map<int, std::vector<art::Ptr<caldp::PCHit>>> fDCMHitMap;

  TTree* fTree = nullptr;
  int fRun = 0, fSubRun = 0, fEvent = 0, fCosmicTr = 0;
  double fSX, fSY, fSZ, fEX, fEY, fEZ, fPLength;
  int fMinPl, fMaxPl, fMinPlX, fMinPlY, fMaxPlX, fMaxPlY;
  int fNFitT, fNFitX, fNFitY;
  double fFiberSpeed, fBeta;
  unsigned fEvtTime = 0;
  std::vector<float> fDCMNum, fDCMHits, fDCMSimTime;
  std::vector<float> fPlaneNum, fCellNum, fDCMSimResid, fDCMTimeV, fDCMSTime, fDCMRD, fDCMPE;
};

TimingCalibration::TimingCalibration(const fhicl::ParameterSet& pset)
{
  reconfigure(pset);
  clearNTuple();
  produces<std::vector<caldp::DCMStat>>();
  produces<art::Assns<caldp::DCMStat, rb::Track>>();
}

void TimingCalibration::reconfigure(const fhicl::ParameterSet& pset)
{
  fTCTrackLabel = pset.get<std::string>("TCTrackLabel");
  fTrackLabel = pset.get<std::string>("TrackLabel");
  fMinDCMHits = pset.get<int>("MinDCMHits");
  fMinDCM = pset.get<int>("MinDCM");
  fDebug = pset.get<bool>("Debug");
  fFitFrac = pset.get<double>("FitFrac");
  fAsy = pset.get<double>("Asy");
  fFiducialX = pset.get<double>("FiducialX");
  fFiducialY = pset.get<double>("FiducialY");
  fFiducialZ = pset.get<double>("FiducialZ");
  fTimeRes = pset.get<double>("TimeRes");
  fFitCells = pset.get<int>("FitCells");
  fTrackPlanes = pset.get<int>("TrackPlanes");
  fStartPlaneDiff = pset.get<int>("StartPlaneDiff");
  fEndPlaneDiff = pset.get<int>("EndPlaneDiff");
}

void TimingCalibration::beginJob()
{
  art::ServiceHandle<art::TFileService> tfs;
  fTree = tfs->make<TTree>("TimingCalib", "Timing Calibaration");
  fTree->Branch("run", &fRun, "run/I");
  fTree->Branch("subrun", &fSubRun, "subrun/I");
  fTree->Branch("event", &fEvent, "event/I");
  fTree->Branch("cosmictr", &fCosmicTr, "cosmictr/I");
  fTree->Branch("sX", &fSX, "sX/D");
  fTree->Branch("sY", &fSY, "sY/D");
  fTree->Branch("sZ", &fSZ, "sZ/D");
  fTree->Branch("eX", &fEX, "eX/D");
  fTree->Branch("eY", &fEY, "eY/D");
  fTree->Branch("eZ", &fEZ, "eZ/D");
  fTree->Branch("plength", &fPLength, "plength/D");
  fTree->Branch("minPl", &fMinPl, "minPl/I");
  fTree->Branch("maxPl", &fMaxPl, "maxPl/I");
  fTree->Branch("minPlX", &fMinPlX, "minPlX/I");
  fTree->Branch("minPlY", &fMinPlY, "minPlY/I");
  fTree->Branch("maxPlX", &fMaxPlX, "maxPlX/I");
  fTree->Branch("maxPlY", &fMaxPlY, "maxPlY/I");
  fTree->Branch("ncellsfitT", &fNFitT, "ncellsfitT/I");
  fTree->Branch("ncellsfitX", &fNFitX, "ncellsfitX/I");
  fTree->Branch("ncellsfitY", &fNFitY, "ncellsfitY/I");
  fTree->Branch("fiberspeed", &fFiberSpeed, "fiberspeed/D");
  fTree->Branch("beta", &fBeta, "beta/D");
  fTree->Branch("evtTime", &fEvtTime, "evtTime/i");
  fTree->Branch("dcmnum", &fDCMNum);
  fTree->Branch("dcmhits", &fDCMHits);
  fTree->Branch("dcmsimtime", &fDCMSimTime);
  if (fDebug) {
    fTree->Branch("planenum", &fPlaneNum);
    fTree->Branch("cellnum", &fCellNum);
    fTree->Branch("dcmsimresid", &fDCMSimResid);
    fTree->Branch("dcmtime", &fDCMTimeV);
    fTree->Branch("dcmstime", &fDCMSTime);
    fTree->Branch("dcmrd", &fDCMRD);
    fTree->Branch("dcmpe", &fDCMPE);
  }
}

void TimingCalibration::clearNTuple()
{
  fSX = fSY = fSZ = fEX = fEY = fEZ = -999;
  fPLength = -5;
  fMinPl = fMaxPl = fMinPlX = fMinPlY = fMaxPlX = fMaxPlY = -5;
  fBeta = -5;
  fNFitT = fNFitX = fNFitY = 0;
  fFiberSpeed = -99;
  for (auto* v : {&fDCMNum, &fDCMHits, &fDCMSimTime, &fPlaneNum, &fCellNum, &fDCMSimResid, &fDCMTimeV, &fDCMSTime,
                  &fDCMRD, &fDCMPE})
    v->clear();
}

void TimingCalibration::produce(art::Event& evt)
{
  const geo::Geometry& geom = *art::ServiceHandle<geo::Geometry>();
  const auto det = static_cast<onyxdaq::cnv::DetId>(geom.DetId());
  daqchannelmap::DAQChannelMap::getInstance(det);
  const int dcmsPerDiblock = daqchannelmap::DAQChannelMap::getNumberOfDCMs(daqchannelmap::AFULLAFULL_DIBLOCK);

  auto stats = std::make_unique<std::vector<caldp::DCMStat>>();
  auto assns = std::make_unique<art::Assns<caldp::DCMStat, rb::Track>>();

  const auto tracks = evt.getValidHandle<std::vector<rb::Track>>(fTrackLabel);
  std::vector<art::Ptr<rb::Track>> trackPtrs;
  for (std::size_t i = 0; i < tracks->size(); ++i) trackPtrs.emplace_back(tracks, i);
  const art::FindManyP<caldp::TCTrack> fmTC(trackPtrs, evt, fTCTrackLabel);
  fRun = int(evt.run());
  fSubRun = int(evt.subRun());
  fEvent = int(evt.event());
  fEvtTime = evt.time().timeHigh();

  for (std::size_t i = 0; i < trackPtrs.size(); ++i) {
    clearNTuple();
    if (!fmTC.isValid() || fmTC.at(i).size() != 1) continue;
    const caldp::TCTrack& tc = *fmTC.at(i)[0];
    const rb::Track& track = *trackPtrs[i];

    fDCMHitMap.clear();
    fCosmicTr = int(i);
    const TVector3 start = track.Start(), stop = track.Stop();
    fSX = start.X();
    fSY = start.Y();
    fSZ = start.Z();
    fEX = stop.X();
    fEY = stop.Y();
    fEZ = stop.Z();
    fPLength = (stop - start).Mag();
    fMinPl = tc.MinPlane(geo::kXorY);
    fMaxPl = tc.MaxPlane(geo::kXorY);
    fMinPlX = tc.MinPlane(geo::kX);
    fMaxPlX = tc.MaxPlane(geo::kX);
    fMinPlY = tc.MinPlane(geo::kY);
    fMaxPlY = tc.MaxPlane(geo::kY);
    std::vector<double> resids;
    double icept = 0, chi2 = 0;
    // The track record's own fitted fibre speed, as the fibre study used for its beta.
    fBeta = tc.CalculateMuonVelocity(&resids, &icept, &chi2, det, tc.FiberVelocity());

    for (unsigned h = 0; h < tc.NPCHit(); ++h) {
      const art::Ptr<caldp::PCHit> hit = tc.PCHit(h);
      fDCMHitMap[dcmsPerDiblock * (hit->Diblock() - 1) + hit->DCM()].push_back(hit);
    }

    caldp::DCMStat rec;
    for (const auto& [dcm, hits] : fDCMHitMap) {
      if (int(hits.size()) < fMinDCMHits) continue;
      double sumWT = 0, sumW = 0;
      std::vector<double> times, weights;
      for (const auto& hit : hits) {
        const double t1 = hit->TNS() + tc.ReadoutDistCorrection(hit->ReadDist(), det);
        const double sigma = tc.TNSUncertainty(hit->PE(), hit->GoodTime(), det);
        const double v = tc.CalcFiberVelocity(hit->ReadDist(), det);
        fFiberSpeed = v;
        // At readout distance 0 the model speed is 0: the travel time takes its limit there.
        const double t = t1 - hit->FlightLen() / caldp::TCTrack::sCmPerNsec - tc.FiberTravelTime(hit->ReadDist(), det);
        const double w = 1 / (sigma * sigma);
        sumWT += w * t;
        sumW += w;
        times.push_back(t);
        weights.push_back(w);
        fDCMTimeV.push_back(float(t1));
        fDCMSTime.push_back(float(t));
        fPlaneNum.push_back(float(hit->Plane()));
        fCellNum.push_back(float(hit->Cell()));
        fDCMRD.push_back(hit->ReadDist());
        fDCMPE.push_back(hit->PE());
      }
      const double mean = sumWT / sumW;
      double spread = 0;
      for (std::size_t k = 0; k < times.size(); ++k) {
        spread += weights[k] * (times[k] - mean) * (times[k] - mean);
        fDCMSimResid.push_back(float(mean - times[k]));
      }
      spread = std::sqrt(spread / sumW);
      fDCMNum.push_back(float(dcm));
      fDCMHits.push_back(float(hits.size()));
      fDCMSimTime.push_back(float(mean));
      rec.dcmList.push_back(caldp::DCMTime{dcm, int(hits.size()), float(mean), float(spread)});
    }

    if (int(rec.dcmList.size()) >= fMinDCM) {
      stats->push_back(rec);
      util::CreateAssn(*this, evt, *stats, trackPtrs[i], *assns);
      fNFitT = int(tc.NPCHit());
      fNFitX = int(tc.NXPCHit());
      fNFitY = int(tc.NYPCHit());
      fTree->Fill();
    }
  }
  evt.put(std::move(stats));
  evt.put(std::move(assns));
}

}  // namespace calib

DEFINE_ART_MODULE(calib::TimingCalibration)
