// The muon response histograms of the absolute scale: for tracks that stop at least
// "FiducialCut" cm inside every face of the detector (and, with "MichelLabel", carry a Michel
// electron), their XY-quality calibration hits give, against the hit's distance from the stop,
// the calibrated PECorr per cm ("dEdx"), the same with the path scaled by 1 -/+ "PathSyst"
// ("dEdxMinus", "dEdxPlus") and the true MeV per cm ("dEdxTrue"); put as run products at the end
// of each run in the binning AbsCalib reads.
#include <cmath>
#include <memory>
#include <string>

#include "CalibrationDataProducts/Products.h"
#include "Calibrator/Calibrator.h"
#include "Geometry/Geometry.h"
#include "GeometryObjects/PlaneGeo.h"
#include "MichelEFilter/MichelECluster.h"
#include "RecoBase/Track.h"
#include "TH2D.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Run.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "fhiclcpp/ParameterSet.h"

namespace calib {

class MuonDEdx : public art::EDProducer {
public:
  explicit MuonDEdx(const fhicl::ParameterSet& pset);
  void beginRun(art::Run& run) override;
  void produce(art::Event& evt) override;
  void endRun(art::Run& run) override;

private:
  std::string fTrackLabel;
  std::string fPCHitLabel;
  std::string fQualXYName;
  std::string fMichelLabel;  ///< "" = no Michel requirement
  double fFiducialCut;       ///< cm
  double fPathSyst;          ///< relative
  std::unique_ptr<TH2D> fHists[4];  ///< dEdx, dEdxMinus, dEdxPlus, dEdxTrue
};

namespace {
const char* const kInstances[4] = {"dEdx", "dEdxMinus", "dEdxPlus", "dEdxTrue"};
}

MuonDEdx::MuonDEdx(const fhicl::ParameterSet& pset)
    : fTrackLabel(pset.get<std::string>("TrackLabel", "cosmictrack")),
      fPCHitLabel(pset.get<std::string>("PCHitLabel", "pchits")),
      fQualXYName(pset.get<std::string>("QualXYName", "XY")),
      fMichelLabel(pset.get<std::string>("MichelLabel", "")),
      fFiducialCut(pset.get<double>("FiducialCut", 50)),
      fPathSyst(pset.get<double>("PathSyst", 0.02))
{
  for (const char* i : kInstances) produces<TH2D, art::InRun>(i);
}

void MuonDEdx::beginRun(art::Run&)
{
  for (int k = 0; k < 4; ++k) {
    fHists[k] = std::make_unique<TH2D>(kInstances[k], "; ; ;", 50, 0, 500, 200, 0, k == 3 ? 5 : 200);
    fHists[k]->SetDirectory(nullptr);
  }
}

void MuonDEdx::produce(art::Event& evt)
{
  const art::ServiceHandle<geo::Geometry> geom;
  const art::ServiceHandle<calib::Calibrator> cal;
  const auto tracks = evt.getValidHandle<std::vector<rb::Track>>(fTrackLabel);
  const art::FindManyP<caldp::PCHit> hits(tracks, evt, art::InputTag(fPCHitLabel, fQualXYName));
  std::unique_ptr<art::FindManyP<me::MichelECluster>> michels;
  if (!fMichelLabel.empty()) michels = std::make_unique<art::FindManyP<me::MichelECluster>>(tracks, evt, fMichelLabel);
  const double W = geom->DetHalfWidth() - fFiducialCut, H = geom->DetHalfHeight() - fFiducialCut;
  const double L = geom->DetLength() - fFiducialCut;
  for (std::size_t t = 0; t < tracks->size(); ++t) {
    const rb::Track& track = (*tracks)[t];
    // Cosmic muons stop at their lower end.
    const TVector3 start = track.Start(), end = track.Stop();
    const TVector3 stop = end.Y() <= start.Y() ? end : start;
    if (!(std::abs(stop.X()) < W && std::abs(stop.Y()) < H && stop.Z() > fFiducialCut && stop.Z() < L)) continue;
    if (michels && michels->at(t).empty()) continue;
    for (const art::Ptr<caldp::PCHit>& h : hits.at(t)) {
      if (!(h->Path() > 0)) continue;
      double pos[3];
      geo::View_t view;
      geom->CellInfo(unsigned(h->Plane()), unsigned(h->Cell()), &view, pos);
      (view == geo::kX ? pos[1] : pos[0]) = h->W();
      const double dist = (TVector3(pos[0], pos[1], pos[2]) - stop).Mag();
      rb::CellHit hit;
      hit.SetPlane(static_cast<unsigned short>(h->Plane()));
      hit.SetCell(static_cast<unsigned short>(h->Cell()));
      hit.SetView(view);
      hit.SetPE(h->PE());
      if (!evt.isRealData()) hit.SetMC();
      const rb::RecoHit reco = cal->MakeRecoHit(hit, h->W());
      const double path = h->Path();
      if (reco.IsCalibrated()) {
        fHists[0]->Fill(dist, reco.PECorr() / path);
        fHists[1]->Fill(dist, reco.PECorr() / (path * (1 - fPathSyst)));
        fHists[2]->Fill(dist, reco.PECorr() / (path * (1 + fPathSyst)));
      }
      fHists[3]->Fill(dist, h->TrueMeV() / path);
    }
  }
}

void MuonDEdx::endRun(art::Run& run)
{
  for (int k = 0; k < 4; ++k) run.put(std::move(fHists[k]), kInstances[k]);
}

}  // namespace calib

DEFINE_ART_MODULE(calib::MuonDEdx)
