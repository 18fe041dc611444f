// bsf::BremShowerFilter: keeps events in which a steep entering cosmic-ray muon radiates a
// shower inside the detector, with the raw digits reduced to the shower (the muon's share of each
// hit removed) and the shower clusters. Other events are rejected and get nothing.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "BremShowerFilter/func/BremShowerAlg.h"
#include "Calibrator/Calibrator.h"
#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "MCCheater/BackTracker.h"
#include "RawData/RawDigit.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Track.h"
#include "RecoBase/WeightedHit.h"
#include "RecoBaseHit/CellHit.h"
#include "RecoBaseHit/RecoHit.h"
#include "TH1D.h"
#include "TH2D.h"
#include "TTree.h"
#include "TVector3.h"
#include "art/Framework/Core/EDFilter.h"
#include "art/Framework/Core/FindManyP.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace bsf {

class BremShowerFilter : public art::EDFilter {
 public:
  explicit BremShowerFilter(const fhicl::ParameterSet& pset);
  ~BremShowerFilter() override = default;

  void reconfigure(const fhicl::ParameterSet& pset) override;
  void beginJob() override;
  bool filter(art::Event& evt) override;

  bool inFiducial(double x, double y, double z) const;
  bool trackStartContained(const art::Ptr<rb::Track>& track) const;
  bool trackEndContained(const art::Ptr<rb::Track>& track) const;
  void findShowerByReco(const art::Ptr<rb::Track>& track, int& startPlane, int& endPlane);
  void findShowerByTruth(const art::Ptr<rb::Track>& track, int& startPlane, int& endPlane);

 private:
  double MipPlane(unsigned plane, const rb::Track& track) const;
  /// The centre of the shower start point's cell: cell 10, or the plane's last cell when the
  /// plane has fewer (warned once per job).
  TVector3 StartCellCentre(unsigned plane);

  bool dokeep = false;
  std::string fParticleListLabel, fFLSHitListLabel, fRawDataLabel, fTrackLabel, fClusterLabel, fCellHitLabel;
  bool fShowerByTruth = true, fShowerByReco = true;
  float fAngleCut = 0, fPlaneCut = 0, fEnergyCut = 0, fFiducialX = 0, fFiducialY = 0, fFiducialZ = 0;
  int fPlaneMin = 0, fPlaneMax = 0;
  bool fWarnedShortPlane = false;

  TTree* fTree = nullptr;
  int run = 0, subrun = 0, event = 0, trackId = 0, startPlane = -1, endPlane = -1, particleId = 0, nplane = 0;
  double cosz = 0, eshower = 0;
  std::unique_ptr<TVector3> vtx;
  TVector3* vtxAddress = nullptr;
  double planeDedx[2] = {0, 0}, planeDedxMR[2] = {0, 0}, cellDedx[2] = {0, 0}, cellDedxMR[2] = {0, 0};

  TH1D *hNTrk = nullptr, *hCosZ = nullptr, *hCosZCut[5] = {}, *hNPlane = nullptr, *hStartContainment = nullptr,
       *hEndContainment = nullptr, *hEShower = nullptr, *hTrackStartZ = nullptr, *hEdep = nullptr, *hADC = nullptr,
       *hPE = nullptr, *hPECorr = nullptr;
  TH2D *hHitMap = nullptr, *hHitMapRW = nullptr;
};

BremShowerFilter::BremShowerFilter(const fhicl::ParameterSet& pset)
    : art::EDFilter(pset), vtx(std::make_unique<TVector3>(0, 0, 0)) {
  reconfigure(pset);
  produces<std::vector<rb::Cluster>>();
  produces<std::vector<rawdata::RawDigit>>();
}

void BremShowerFilter::reconfigure(const fhicl::ParameterSet& pset) {
  fParticleListLabel = pset.get<std::string>("ParticleListLabel");
  fFLSHitListLabel = pset.get<std::string>("FLSHitListLabel");
  fClusterLabel = pset.get<std::string>("ClusterLabel");
  fTrackLabel = pset.get<std::string>("TrackLabel");
  fCellHitLabel = pset.get<std::string>("CellHitLabel");
  fRawDataLabel = pset.get<std::string>("RawDataLabel", "daq");
  fShowerByTruth = pset.get<bool>("ShowerByTruth", true);
  fShowerByReco = pset.get<bool>("ShowerByReco", true);
  fAngleCut = pset.get<float>("AngleCut");
  fPlaneCut = pset.get<float>("PlaneCut");
  fEnergyCut = pset.get<float>("EnergyCut");
  fFiducialX = pset.get<float>("FiducialX");
  fFiducialY = pset.get<float>("FiducialY");
  fFiducialZ = pset.get<float>("FiducialZ");
  fPlaneMin = pset.get<int>("PlaneMin");
  fPlaneMax = pset.get<int>("PlaneMax");
}

void BremShowerFilter::beginJob() {
  art::ServiceHandle<art::TFileService> tfs;
  fTree = tfs->make<TTree>("brem", "brem");
  fTree->Branch("run", &run, "run/I");
  fTree->Branch("subrun", &subrun, "subrun/I");
  fTree->Branch("event", &event, "event/I");
  fTree->Branch("particleId", &particleId, "particleId/I");
  fTree->Branch("trackId", &trackId, "trackId/I");
  fTree->Branch("startPlane", &startPlane, "startPlane/I");
  fTree->Branch("endPlane", &endPlane, "endPlane/I");
  fTree->Branch("cosz", &cosz, "cosz/D");
  fTree->Branch("eshower", &eshower, "eshower/D");
  vtxAddress = vtx.get();
  fTree->Branch("vtx", &vtxAddress, 32000, 99);
  fTree->Branch("planeDedx", planeDedx, "planeDedx[2]/D");
  fTree->Branch("planeDedxMR", planeDedxMR, "planeDedxMR[2]/D");
  fTree->Branch("cellDedx", cellDedx, "cellDedx[2]/D");
  fTree->Branch("cellDedxMR", cellDedxMR, "cellDedxMR[2]/D");
  hNTrk = tfs->make<TH1D>("hNTrk", "", 100, 0, 100);
  hCosZ = tfs->make<TH1D>("hCosZ", "", 200, -1, 1);
  for (int i = 0; i < 5; ++i) hCosZCut[i] = tfs->make<TH1D>(Form("hCosZCut%d", i), "", 200, -1, 1);
  hNPlane = tfs->make<TH1D>("hNPlane", "", 1000, 0, 1000);
  hStartContainment = tfs->make<TH1D>("hStartContainment", "", 2, 0, 2);
  hEndContainment = tfs->make<TH1D>("hEndContainment", "", 2, 0, 2);
  hEShower = tfs->make<TH1D>("hEShower", "", 1000, 0, 10);
  hTrackStartZ = tfs->make<TH1D>("hTrackStartZ", "", 6000, 0, 6000);
  hEdep = tfs->make<TH1D>("hEdep", "", 1000, 0, 1);
  hADC = tfs->make<TH1D>("hADC", "", 1000, 0, 1000);
  hPE = tfs->make<TH1D>("hPE", "", 1000, 0, 1000);
  hPECorr = tfs->make<TH1D>("hPECorr", "", 1000, 0, 1000);
  hHitMap = tfs->make<TH2D>("hHitMap", "", 200, 0, 200, 400, 0, 400);
  hHitMapRW = tfs->make<TH2D>("hHitMapRW", "", 200, 0, 200, 400, 0, 400);
}

double BremShowerFilter::MipPlane(unsigned plane, const rb::Track& track) const {
  art::ServiceHandle<geo::Geometry> geom;
  return bsf::MipPlane(geom->Plane(plane)->Cell(0)->HalfD(), track.Dir().Z());
}

bool BremShowerFilter::inFiducial(double x, double y, double z) const {
  art::ServiceHandle<geo::Geometry> geom;
  const double w = geom->DetHalfWidth(), h = geom->DetHalfHeight();
  const geo::CellGeo* lo = geom->Plane(static_cast<unsigned>(fPlaneMin))->Cell(0);
  const geo::CellGeo* hi = geom->Plane(static_cast<unsigned>(fPlaneMax))->Cell(0);
  TVector3 clo, chi;
  lo->GetCenter(clo);
  hi->GetCenter(chi);
  const double zMin = clo.Z() - lo->HalfD(), zMax = chi.Z() + hi->HalfD();
  return fFiducialX - w < x && x < w - fFiducialX && fFiducialY - h < y && y < h - fFiducialY && zMin + fFiducialZ < z &&
         z < zMax - fFiducialZ;
}

bool BremShowerFilter::trackStartContained(const art::Ptr<rb::Track>& track) const {
  const TVector3 s = track->Start();
  return inFiducial(s.X(), s.Y(), s.Z());
}

bool BremShowerFilter::trackEndContained(const art::Ptr<rb::Track>& track) const {
  bool contained = false;
  double lowest = 10000;
  for (unsigned i = 0; i < track->NTrajectoryPoints(); ++i) {
    const TVector3 p = track->TrajectoryPoint(i);
    if (p.Y() < lowest) {
      lowest = p.Y();
      contained = inFiducial(p.X(), p.Y(), p.Z());
    }
  }
  return contained;
}

void BremShowerFilter::findShowerByReco(const art::Ptr<rb::Track>& track, int& start, int& end) {
  const int lo = std::max(static_cast<int>(track->MinPlane()), fPlaneMin);
  const int hi = std::min(static_cast<int>(track->MaxPlane()), fPlaneMax);
  if (lo > hi) return;
  std::vector<double> energy(static_cast<std::size_t>(hi - lo + 1), 0.0), mip(energy.size(), 0.0);
  for (int p = lo; p <= hi; ++p) mip[static_cast<std::size_t>(p - lo)] = MipPlane(static_cast<unsigned>(p), *track);
  for (unsigned i = 0; i < track->NCell(); ++i) {
    const art::Ptr<rb::CellHit> hit = track->Cell(i);
    const int p = hit->Plane();
    if (p < fPlaneMin || p > fPlaneMax) continue;
    const rb::RecoHit reco = track->RecoHit(hit);
    if (!reco.IsCalibrated()) {
      std::cout << " CellHit not calibrated !" << std::endl;
      continue;
    }
    if (p >= lo && p <= hi) energy[static_cast<std::size_t>(p - lo)] += reco.GeV();
    hEdep->Fill(reco.GeV());
    hADC->Fill(hit->ADC(0));
    hPE->Fill(hit->PE());
    hPECorr->Fill(reco.PECorr());
  }
  const ShowerPlanes s = FindShowerPlanes(energy, mip, lo, hi, fPlaneMin, fPlaneMax, fEnergyCut);
  start = s.startPlane;
  end = s.endPlane;
  eshower = s.eshower;
  if (s.summed) {
    std::cout << "Shower: CosZ = " << track->Dir().Z() << " Start at " << s.startPlane << " end at " << s.endPlane
              << " energy = " << s.eshower << std::endl;
    hEShower->Fill(s.eshower);
  }
}

void BremShowerFilter::findShowerByTruth(const art::Ptr<rb::Track>& track, int& start, int& end) {
  art::ServiceHandle<cheat::BackTracker> bt;
  if (!bt->HaveTruthInfo()) {
    std::cout << "No truth info found! " << std::endl;
    return;
  }
  const double dirZ = track->Dir().Z();
  if (fAngleCut > std::fabs(dirZ)) return;
  if (fPlaneCut > static_cast<float>(track->MaxPlane()) - static_cast<float>(track->MinPlane())) return;
  art::ServiceHandle<geo::Geometry> geom;
  const sim::ParticleNavigator& nav = bt->ParticleNavigator();
  for (auto it = nav.begin(); it != nav.end(); ++it) {
    const sim::Particle* p = it->second;
    const double t = p->Position(0).T();
    if (t < track->MinTNS() || t > track->MaxTNS()) continue;
    if (std::abs(p->PdgCode()) != 11 || p->Process() != "Decay") continue;
    const TLorentzVector pos = p->Position(0);
    if (!geom->isInsideFiducialVolume(pos.X(), pos.Y(), pos.Z())) continue;
    const sim::Particle* mother = bt->TrackIDToParticle(p->Mother());
    if (mother == nullptr || std::abs(mother->PdgCode()) != 13) continue;
    const double energy = p->Momentum(0).E();
    if (energy < 0.06) continue;
    const std::vector<sim::FLSHit> deposits = bt->ParticleToFLSHit(p->TrackId());
    if (deposits.empty()) continue;
    std::cout << "Here is a electron from DiF!" << " E = " << energy << std::endl;
    if (energy >= fEnergyCut) {
      // The planes come from the second deposit on; an electron with a single deposit has none
      // there and leaves the range as it is (the starting values 1000 and 0 name no range, and
      // plane 1000 no plane of the far detector).
      if (deposits.size() < 2) {
        std::cout << "CosZ = " << dirZ << " single deposit: shower planes kept at " << start << ", " << end
                  << " energy = " << energy << std::endl;
        continue;
      }
      int first = 1000, last = 0;
      for (std::size_t k = 1; k < deposits.size(); ++k) {
        first = std::min(first, deposits[k].GetPlaneID());
        last = std::max(last, deposits[k].GetPlaneID());
      }
      start = first;
      end = last;
      std::cout << "CosZ = " << dirZ << " Starting at " << start << ", end at " << end << " energy = " << energy
                << std::endl;
    }
  }
}

TVector3 BremShowerFilter::StartCellCentre(unsigned plane) {
  art::ServiceHandle<geo::Geometry> geom;
  const geo::PlaneGeo* pl = geom->Plane(plane);
  int cell = 10;
  if (pl->Ncells() < 11) {
    cell = static_cast<int>(pl->Ncells()) - 1;
    if (!fWarnedShortPlane)
      mf::LogWarning("BremShowerFilter") << "Plane " << plane << " has " << pl->Ncells()
                                         << " cells: the shower start point uses its last cell instead of cell 10";
    fWarnedShortPlane = true;
  }
  TVector3 c;
  pl->Cell(cell)->GetCenter(c);
  return c;
}

bool BremShowerFilter::filter(art::Event& evt) {
  std::cout << "====Starting evt " << evt.event() << "====" << std::endl;
  const auto tracks = evt.getValidHandle<std::vector<rb::Track>>(fTrackLabel);
  const auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(fClusterLabel);
  const art::FindManyP<rb::Track> fmTracks(slices, evt, art::InputTag(fTrackLabel));
  const auto digits = evt.getValidHandle<std::vector<rawdata::RawDigit>>(fRawDataLabel);
  dokeep = false;
  std::cout << "# of track in the event: " << tracks->size() << "\n# of slice in the event: " << slices->size()
            << "\nInitial digit size = " << digits->size() << std::endl;
  run = static_cast<int>(evt.run());
  subrun = static_cast<int>(evt.subRun());
  event = static_cast<int>(evt.event());
  hNTrk->Fill(static_cast<double>(tracks->size()));

  auto showers = std::make_unique<std::vector<rb::Cluster>>();
  MuonList muons;
  const auto addAll = [&](const rb::Cluster& c) {
    for (unsigned k = 0; k < c.NCell(); ++k) {
      const art::Ptr<rb::CellHit> h = c.Cell(k);
      muons.Add({h->Plane(), h->Cell(), h->TDC()}, 1.0);
    }
  };

  for (unsigned i = 0; i < slices->size(); ++i) {
    const rb::Cluster& slice = (*slices)[i];
    const double meanT = slice.NCell() > 0 ? slice.MeanTNS(rb::kByEnergy) : 0;
    const bool inTime = std::isgreaterequal(meanT, 25000) && std::islessequal(meanT, 475000);
    startPlane = endPlane = -1;
    trackId = static_cast<int>(i);
    bool hasShower = false, candidate = false;
    const bool dif = false;
    const std::vector<art::Ptr<rb::Track>>& sliceTracks = fmTracks.at(i);
    const bool examined = !slice.IsNoise() && sliceTracks.size() == 1 && sliceTracks[0]->Is3D() && inTime;
    if (examined) {
      const art::Ptr<rb::Track>& track = sliceTracks[0];
      const int minP = static_cast<int>(track->MinPlane()), maxP = static_cast<int>(track->MaxPlane());
      if (maxP > fPlaneMin && minP < fPlaneMax) {
        const bool startIn = trackStartContained(track), endIn = trackEndContained(track);
        hStartContainment->Fill(startIn ? 1 : 0);
        hEndContainment->Fill(endIn ? 1 : 0);
        hTrackStartZ->Fill(track->Start().Z());
        const int inWindow = maxP > fPlaneMax ? fPlaneMax - minP : minP < fPlaneMin ? maxP - fPlaneMin : maxP - minP;
        cosz = track->Dir().Z();
        if (!startIn) {
          hCosZ->Fill(cosz);
          if (!(fAngleCut > cosz)) {
            hNPlane->Fill(inWindow);
            if (!(fPlaneCut > static_cast<float>(inWindow))) {
              candidate = true;
              hCosZCut[0]->Fill(cosz);
            }
          }
        }
      }
      if (candidate) {
        if (fShowerByReco) {
          findShowerByReco(track, startPlane, endPlane);
          if (startPlane > 0 && endPlane > 0) {
            hCosZCut[1]->Fill(cosz);
            if (fPlaneMin < startPlane && endPlane < fPlaneMax) {
              hCosZCut[2]->Fill(cosz);
              hasShower = true;
            }
          }
        }
        if (fShowerByTruth) findShowerByTruth(track, startPlane, endPlane);
      }
      if (hasShower) {
        std::cout << "Shower found! Slice id = " << i << " Starts at " << startPlane << " and ends at " << endPlane
                  << " is DiF = " << dif << std::endl;
        const int last = startPlane < endPlane ? endPlane : maxP;
        const TVector3 startCell = StartCellCentre(static_cast<unsigned>(startPlane));
        for (unsigned k = 0; k < track->NTrajectoryPoints(); ++k) {
          const TVector3 p = track->TrajectoryPoint(k);
          if (std::fabs(p.Z() - startCell.Z()) < 3.3) {
            *vtx = p;
            std::cout << "Found vertex at (" << p.X() << "," << p.Y() << "," << p.Z() << ")" << std::endl;
          }
        }
        art::ServiceHandle<geo::Geometry> geom;
        rb::Cluster shower;
        const TVector3 s = track->Start(), d = track->Dir();
        for (int p = startPlane; p <= last; ++p) {
          std::vector<art::Ptr<rb::CellHit>> hits;
          std::vector<double> dist, energy;
          const bool xView = geom->Plane(static_cast<unsigned>(p))->View() == geo::kX;
          const double slope = (xView ? d.X() : d.Y()) / d.Z();
          for (unsigned k = 0; k < track->NCell(); ++k) {
            const art::Ptr<rb::CellHit> h = track->Cell(k);
            if (static_cast<int>(h->Plane()) != p) continue;
            const rb::RecoHit reco = track->RecoHit(h);
            if (!reco.IsCalibrated()) continue;
            TVector3 c;
            geom->Plane(h->Plane())->Cell(h->Cell())->GetCenter(c);
            const double transverse = xView ? c.X() - s.X() : c.Y() - s.Y();
            hits.push_back(h);
            dist.push_back(std::fabs(transverse - (c.Z() - s.Z()) * slope));
            energy.push_back(reco.GeV());
          }
          std::vector<std::string> notes;
          const std::vector<double> w = MuonWeights(dist, energy, MipPlane(static_cast<unsigned>(p), *track), &notes);
          for (const auto& n : notes) std::cout << n << std::endl;
          for (std::size_t k = 0; k < hits.size(); ++k) {
            if (w[k] > 0) muons.Add({hits[k]->Plane(), hits[k]->Cell(), hits[k]->TDC()}, w[k]);
            else shower.Add(hits[k], 1);
          }
        }
        for (unsigned k = 0; k < slice.NCell(); ++k) {
          const art::Ptr<rb::CellHit> h = slice.Cell(k);
          const int p = h->Plane();
          if (p < startPlane || p > last) muons.Add({h->Plane(), h->Cell(), h->TDC()}, 1.0);
        }
        showers->push_back(shower);
        dokeep = true;
        fTree->Fill();
        continue;
      }
    }
    addAll(slice);
  }

  if (dokeep) {
    std::cout << "Removing non-shower digits..." << std::endl;
    art::ServiceHandle<calib::Calibrator> cal;
    std::vector<HitKey> keys;
    keys.reserve(digits->size());
    for (const auto& d : *digits) {
      const rb::CellHit h = cal->MakeCellHit(&d);
      keys.push_back({h.Plane(), h.Cell(), h.TDC()});
    }
    auto reduced = std::make_unique<std::vector<rawdata::RawDigit>>(ReduceDigits(*digits, keys, muons));
    std::cout << "Saving shower digits... New size = " << reduced->size() << std::endl;
    evt.put(std::move(reduced));
    evt.put(std::move(showers));
  }
  std::cout << "====Ending evt " << evt.event() << "====" << std::endl;
  std::cout << "DoKeep = " << dokeep << std::endl << std::endl;
  return dokeep;
}

}  // namespace bsf

DEFINE_ART_MODULE(bsf::BremShowerFilter)
