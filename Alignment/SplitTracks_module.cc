// align::SplitTracks: splits each selected through-going 3-D track into one cluster per block,
// tracks each block again on its own, refits the sub-track's hits with a Deming regression in XZ
// and YZ, and writes the fitted sub-track end points with their uncertainties to "SplitTracks";
// residual histograms compare the hits with the full track, each sub-track and each refit.
#include <cmath>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Alignment/func/DemingFit.h"
#include "DAQChannelMap/DAQChannelMap.h"
#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/Geo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Track.h"
#include "TH1D.h"
#include "TH2D.h"
#include "TTree.h"
#include "TVector3.h"
#include "TrackFit/TrackAlg.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "fhiclcpp/ParameterSet.h"

namespace align {

class SplitTracks : public art::EDAnalyzer {
public:
  explicit SplitTracks(const fhicl::ParameterSet& p);
  ~SplitTracks() override;
  void analyze(const art::Event& evt) override;
  void beginJob() override;

  void GetCellEndpoints(const art::Ptr<rb::CellHit>& hit, double* cellLo, double* cellHi) const;
  TVector3 GeoEstimatePos(const art::Ptr<rb::CellHit>& hit, double XY) const;
  void ClearVectors();
  double DemingRegFit(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& w,
                      double& sigX, double& sigY, double& x1, double& y1, double& x2, double& y2, double& sigy1,
                      double& sigy2) const
  {
    return align::DemingRegFit(x, y, w, sigX, sigY, x1, y1, x2, y2, sigy1, sigy2);
  }

private:
  /// The residual histograms of one comparison (track, sub-track, refit).
  struct Residuals {
    TH1D *x, *y;
    TH2D *xVsX, *xVsZ, *yVsY, *yVsZ;
    TH1D* dca;
    void fill(const rb::CellHit& hit, double res) const
    {
      if (hit.View() == geo::kX) {
        x->Fill(res);
        xVsX->Fill(hit.Cell(), res);
        xVsZ->Fill(hit.Plane(), res);
      }
      else {
        y->Fill(res);
        yVsY->Fill(hit.Cell(), res);
        yVsZ->Fill(hit.Plane(), res);
      }
    }
  };
  Residuals book(const std::string& stem, const std::string& what, const std::string& dcaName,
                 const std::string& dcaTitle);
  int blockOf(int det, unsigned plane) const
  {
    return daqchannelmap::DAQChannelMap::getBlock(daqchannelmap::DAQChannelMap::encodeLChan(det, plane, 1));
  }
  /// Closest approach of the line a-b to the hit's cell axis: the squared distance, and the
  /// closest point on the cell axis in `p`.
  double approach(const TVector3& a, const TVector3& b, const art::Ptr<rb::CellHit>& hit, TVector3& p) const;

  std::string fTrackInLabel;
  int fMinBlocksInTrack, fMinPlanesInSubCluster, fTrackAlgEnum;
  trk::TrackAlg* fTrkAlg = nullptr;
  TTree *fGeoTree = nullptr, *fOutTree = nullptr;

  std::vector<double> blockCenterX, blockCenterY, blockCenterZ;
  int trk_ID = 0;
  double trk_StartX = 0, trk_StartY = 0, trk_StartZ = 0, trk_StopX = 0, trk_StopY = 0, trk_StopZ = 0;
  std::vector<int> subtrk_Block;
  std::vector<double> subtrk_StartX, subtrk_StartY, subtrk_StartZ, subtrk_ErrStartX, subtrk_ErrStartY,
      subtrk_ErrStartZ, subtrk_StopX, subtrk_StopY, subtrk_StopZ, subtrk_ErrStopX, subtrk_ErrStopY, subtrk_ErrStopZ;

  TH2D *subtrkXYstart = nullptr, *subtrkXZstart = nullptr, *subtrkYZstart = nullptr;
  Residuals fTrack{}, fSubtrack{}, fRefit{};
};

SplitTracks::SplitTracks(const fhicl::ParameterSet& p)
  : art::EDAnalyzer(p),
    fTrackInLabel(p.get<std::string>("TrackInLabel")),
    fMinBlocksInTrack(p.get<int>("MinBlocksInTrack")),
    fMinPlanesInSubCluster(int(p.get<unsigned>("MinPlanesInSubCluster"))),
    fTrackAlgEnum(p.get<int>("TrackingAlgEnumeration", 0))
{
  const auto algPSet = p.get<fhicl::ParameterSet>("TrackAlgPSet");
  fTrkAlg = trk::MakeTrackAlg(fTrackAlgEnum == 1 ? "WindowTrackingAlg" : "CosmicTrackAlg", algPSet).release();
}

SplitTracks::~SplitTracks() { delete fTrkAlg; }

SplitTracks::Residuals SplitTracks::book(const std::string& stem, const std::string& what, const std::string& dcaName,
                                         const std::string& dcaTitle)
{
  art::ServiceHandle<art::TFileService> tfs;
  Residuals r;
  r.x = tfs->make<TH1D>(("xzView" + stem + "Res").c_str(), (what + " Residual (X-View);Residual").c_str(), 100, -10, 10);
  r.y = tfs->make<TH1D>(("yzView" + stem + "Res").c_str(), (what + " Residual (Y-View);Residual").c_str(), 100, -10, 10);
  r.xVsX = tfs->make<TH2D>(("xzView" + stem + "ResVsX").c_str(),
                           (what + " Residual (X-View) vs Cell Position (X);Cell Number;Residual").c_str(), 384, 0, 384,
                           100, -10, 10);
  r.xVsZ = tfs->make<TH2D>(("xzView" + stem + "ResVsZ").c_str(),
                           (what + " Residual (X-View) vs Cell Position (Z);Plane Number;Residual").c_str(), 896, 0,
                           896, 100, -10, 10);
  r.yVsY = tfs->make<TH2D>(("yzView" + stem + "ResVsY").c_str(),
                           (what + " Residual (Y-View) vs Cell Position (Y);Cell Number;Residual").c_str(), 384, 0, 384,
                           100, -10, 10);
  r.yVsZ = tfs->make<TH2D>(("yzView" + stem + "ResVsZ").c_str(),
                           (what + " Residual (Y-View) vs Cell Position (Z);Plane Number;Residual").c_str(), 896, 0,
                           896, 100, -10, 10);
  r.dca = tfs->make<TH1D>(dcaName.c_str(), dcaTitle.c_str(), 100, 0, 10);
  return r;
}

void SplitTracks::beginJob()
{
  art::ServiceHandle<art::TFileService> tfs;
  fGeoTree = tfs->make<TTree>("GeometryInfo", "Geometry Info");
  fGeoTree->Branch("blockCenterX", &blockCenterX, 32000, 99);
  fGeoTree->Branch("blockCenterY", &blockCenterY, 32000, 99);
  fGeoTree->Branch("blockCenterZ", &blockCenterZ, 32000, 99);
  fGeoTree->Fill();

  fOutTree = tfs->make<TTree>("SplitTracks", "Split Tracks");
  fOutTree->Branch("trk_ID", &trk_ID, "trk_ID/I", 32000);
  fOutTree->Branch("trk_StartX", &trk_StartX, "trk_StartX/D", 32000);
  fOutTree->Branch("trk_StartY", &trk_StartY, "trk_StartY/D", 32000);
  fOutTree->Branch("trk_StartZ", &trk_StartZ, "trk_StartZ/D", 32000);
  fOutTree->Branch("trk_StopX", &trk_StopX, "trk_StopX/D", 32000);
  fOutTree->Branch("trk_StopY", &trk_StopY, "trk_StopY/D", 32000);
  fOutTree->Branch("trk_StopZ", &trk_StopZ, "trk_StopZ/D", 32000);
  fOutTree->Branch("subtrk_Block", &subtrk_Block, 32000, 99);
  const std::pair<const char*, std::vector<double>*> vectors[] = {
    {"subtrk_StartX", &subtrk_StartX},       {"subtrk_StartY", &subtrk_StartY},
    {"subtrk_StartZ", &subtrk_StartZ},       {"subtrk_ErrStartX", &subtrk_ErrStartX},
    {"subtrk_ErrStartY", &subtrk_ErrStartY}, {"subtrk_ErrStartZ", &subtrk_ErrStartZ},
    {"subtrk_StopX", &subtrk_StopX},         {"subtrk_StopY", &subtrk_StopY},
    {"subtrk_StopZ", &subtrk_StopZ},         {"subtrk_ErrStopX", &subtrk_ErrStopX},
    {"subtrk_ErrStopY", &subtrk_ErrStopY},   {"subtrk_ErrStopZ", &subtrk_ErrStopZ}};
  for (const auto& [name, v] : vectors) fOutTree->Branch(name, v, 32000, 99);

  subtrkXYstart = tfs->make<TH2D>("subtrkXYstart", "Downstream Subtrack Start (XY);X-view Cell;Y-view Cell", 100, -775,
                                  775, 100, -775, 775);
  subtrkXZstart = tfs->make<TH2D>("subtrkXZstart", "Downstream Subtrack Start (XZ);Plane;X-view Cell", 600, 0, 6000,
                                  1550, -775, 775);
  subtrkYZstart = tfs->make<TH2D>("subtrkYZstart", "Downstream Subtrack Start (YZ);Plane;Y-view Cell", 600, 0, 6000,
                                  1550, -775, 775);
  fTrack = book("Trk", "Track", "trackDCAtoCell", "Track DCA to Cell");
  fSubtrack = book("Subtrk", "SubTrack", "subTrackDCAtoCell", "SubTrack DCA to Cell");
  fRefit = book("Refit", "Refitted SubTrack", "refitDCAtoCell", "Refitted SubTrack DCA to Cell");
}

void SplitTracks::ClearVectors()
{
  trk_ID = 0;
  trk_StartX = trk_StartY = trk_StartZ = trk_StopX = trk_StopY = trk_StopZ = 0;
  subtrk_Block.clear();
  for (std::vector<double>* v : {&subtrk_StartX, &subtrk_StartY, &subtrk_StartZ, &subtrk_ErrStartX, &subtrk_ErrStartY,
                                 &subtrk_ErrStartZ, &subtrk_StopX, &subtrk_StopY, &subtrk_StopZ, &subtrk_ErrStopX,
                                 &subtrk_ErrStopY, &subtrk_ErrStopZ})
    v->clear();
}

void SplitTracks::GetCellEndpoints(const art::Ptr<rb::CellHit>& hit, double* cellLo, double* cellHi) const
{
  const geo::CellGeo* cell = art::ServiceHandle<geo::Geometry>()->Plane(hit->Plane())->Cell(hit->Cell());
  const double lo[3] = {0, 0, -cell->HalfL()}, hi[3] = {0, 0, cell->HalfL()};
  cell->LocalToWorld(lo, cellLo);
  cell->LocalToWorld(hi, cellHi);
}

TVector3 SplitTracks::GeoEstimatePos(const art::Ptr<rb::CellHit>& hit, double XY) const
{
  const geo::CellGeo* cell = art::ServiceHandle<geo::Geometry>()->Plane(hit->Plane())->Cell(hit->Cell());
  const double local[3] = {0, 0, XY};
  double world[3];
  cell->LocalToWorld(local, world);
  return TVector3(world);
}

double SplitTracks::approach(const TVector3& a, const TVector3& b, const art::Ptr<rb::CellHit>& hit, TVector3& p) const
{
  double lo[3], hi[3];
  GetCellEndpoints(hit, lo, hi);
  TVector3 onLine;
  return geo::ClosestApproach(a, b, TVector3(lo), TVector3(hi), nullptr, nullptr, &onLine, &p);
}

void SplitTracks::analyze(const art::Event& evt)
{
  const int det = int(art::ServiceHandle<geo::Geometry>()->DetId());
  const auto& tracks = *evt.getValidHandle<std::vector<rb::Track>>(fTrackInLabel);
  if (tracks.empty()) {
    std::cout << "No tracks found in " << fTrackInLabel << " for this event!" << std::endl;
    return;
  }
  for (const rb::Track& track : tracks) {
    if (!track.Is3D()) continue;
    ClearVectors();
    int maxBlock = blockOf(det, track.MaxPlane()), minBlock = blockOf(det, track.MinPlane());
    if (maxBlock < minBlock) {
      std::cout << "MaxBlock is smaller than MinBlock for this track!" << std::endl;
      std::swap(maxBlock, minBlock);
    }
    if (maxBlock - minBlock + 1 < fMinBlocksInTrack) continue;
    if (track.MaxCell(geo::kY) != 383 || track.MinCell(geo::kY) != 0) continue;

    trk_ID = track.ID();
    const TVector3 start = track.Start(), stop = track.Stop();
    trk_StartX = start.X(), trk_StartY = start.Y(), trk_StartZ = start.Z();
    trk_StopX = stop.X(), trk_StopY = stop.Y(), trk_StopZ = stop.Z();

    std::vector<rb::Cluster> blocks(std::size_t(maxBlock - minBlock + 1));
    for (unsigned i = 0; i < track.NCell(); ++i) {
      const art::Ptr<rb::CellHit> hit = track.Cell(i);
      blocks[std::size_t(blockOf(det, hit->Plane()) - minBlock)].Add(hit, 1);
      TVector3 p;
      fTrack.dca->Fill(approach(start, stop, hit, p));
      double x, y;
      track.InterpolateXY(p.Z(), x, y);
      fTrack.fill(*hit, hit->View() == geo::kX ? x - p.X() : y - p.Y());
    }

    for (const rb::Cluster& cluster : blocks) {
      const std::vector<rb::Track> found = fTrkAlg->MakeTrack(&cluster);
      if (found.size() != 1) continue;
      const rb::Track sub = found[0];
      if (int(sub.ExtentPlane()) < fMinPlanesInSubCluster || sub.NXCell() < 2 || sub.NYCell() < 2) continue;

      const TVector3 subStart = sub.Start(), subStop = sub.Stop();
      std::vector<double> xzZ, xzX, xzW, yzZ, yzY, yzW;
      double zMin = 10000000, zMax = 0;
      for (unsigned i = 0; i < sub.NCell(); ++i) {
        const art::Ptr<rb::CellHit> hit = sub.Cell(i);
        TVector3 p;
        fSubtrack.dca->Fill(approach(subStart, subStop, hit, p));
        double x, y;
        sub.InterpolateXY(p.Z(), x, y);
        if (hit->View() == geo::kX) {
          fSubtrack.fill(*hit, x - p.X());
          xzZ.push_back(p.Z()), xzX.push_back(p.X()), xzW.push_back(1);
        }
        else {
          fSubtrack.fill(*hit, y - p.Y());
          yzZ.push_back(p.Z()), yzY.push_back(p.Y()), yzW.push_back(1);
        }
        zMin = std::min(zMin, p.Z());
        zMax = std::max(zMax, p.Z());
      }
      double zStart = zMin, zStop = zMax;
      double sigZ = 1.4433756729740645, sigXY = 0.8660254037844387;
      double xStart, xStop, errXStart, errXStop, yStart, yStop, errYStart, errYStop;
      DemingRegFit(xzZ, xzX, xzW, sigZ, sigXY, zStart, xStart, zStop, xStop, errXStart, errXStop);
      DemingRegFit(yzZ, yzY, yzW, sigZ, sigXY, zStart, yStart, zStop, yStop, errYStart, errYStop);

      const TVector3 refitStart(xStart, yStart, zStart), refitStop(xStop, yStop, zStop);
      for (geo::View_t view : {geo::kX, geo::kY})
        for (unsigned i = 0; i < sub.NCell(view); ++i) {
          const art::Ptr<rb::CellHit> hit = sub.Cell(view, i);
          TVector3 p;
          fRefit.dca->Fill(approach(refitStart, refitStop, hit, p));
          const double along = (p.Z() - zStart) / (zStop - zStart);
          const double res = view == geo::kX ? xStart + along * (xStop - xStart) - p.X()
                                             : yStart + along * (yStop - yStart) - p.Y();
          fRefit.fill(*hit, res);
        }
      subtrkXYstart->Fill(xStart, yStart);
      subtrkXZstart->Fill(zStart, xStart);
      subtrkYZstart->Fill(zStart, yStart);

      subtrk_Block.push_back(blockOf(det, sub.MinPlane()));
      subtrk_StartX.push_back(xStart), subtrk_StartY.push_back(yStart), subtrk_StartZ.push_back(zStart);
      subtrk_ErrStartX.push_back(errXStart), subtrk_ErrStartY.push_back(errYStart), subtrk_ErrStartZ.push_back(0);
      subtrk_StopX.push_back(xStop), subtrk_StopY.push_back(yStop), subtrk_StopZ.push_back(zStop);
      subtrk_ErrStopX.push_back(errXStop), subtrk_ErrStopY.push_back(errYStop), subtrk_ErrStopZ.push_back(0);
    }
    fOutTree->Fill();
  }
}

}  // namespace align

DEFINE_ART_MODULE(align::SplitTracks)
