// c2c::CellToCell: one "Cosmics" tree entry per calibrated hit of every reconstructed track (the
// hit's address, raw and corrected PE, times and path estimates with the track's geometry and
// quality flags), and on the process's first event the map of masked channels.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "BadChanList/BadChanList.h"
#include "CMap/CMap.h"
#include "CalibrationUtil/PathEstimates.h"
#include "Calibrator/Calibrator.h"
#include "CellToCell/CellSummary.h"
#include "DAQChannelMap/DAQChannelMap.h"
#include "Geometry/Geometry.h"
#include "GeometryObjects/Geo.h"
#include "RawData/RawDigit.h"
#include "RecoBase/Track.h"
#include "RecoBaseHit/CellHit.h"
#include "TH2F.h"
#include "TTree.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "fhiclcpp/ParameterSet.h"

namespace c2c {

/// Events seen by every instance of the module in the process; the mask map is made on the first.
int EVENT = 0;

namespace {

/// The track's per-plane counts and flags, over the geometry's planes.
struct PlaneFlags {
  int nXPlane = 0, nYPlane = 0;
  bool trackiness = true, four = false, five = false;
};

PlaneFlags CountPlanes(const rb::Track& track, unsigned nPlanes)
{
  std::vector<int> xHits(nPlanes, 0), yHits(nPlanes, 0);
  for (unsigned i = 0; i < track.NCell(); ++i) {
    const auto hit = track.Cell(i);
    if (hit->Plane() >= nPlanes) continue;
    (hit->View() == geo::kX ? xHits : yHits)[hit->Plane()] += 1;
  }
  PlaneFlags f;
  int run = 0;  // consecutive planes holding a hit of the track, in either view
  for (unsigned p = 0; p < nPlanes; ++p) {
    if (xHits[p] > 0) ++f.nXPlane;
    if (yHits[p] > 0) ++f.nYPlane;
    if (xHits[p] > 3 || yHits[p] > 3) f.trackiness = false;
    run = (xHits[p] > 0 || yHits[p] > 0) ? run + 1 : 0;
    if (run >= 4) f.four = true;
    if (run >= 5) f.five = true;
  }
  return f;
}

}  // namespace

class CellToCell : public art::EDAnalyzer {
public:
  explicit CellToCell(const fhicl::ParameterSet& p)
    : art::EDAnalyzer(p),
      pTracks(p.get<std::string>("Tracks")),
      pCellHits(p.get<std::string>("CellHits")),
      pRawDigits(p.get<std::string>("RawDigits"))
  {
  }
  void analyze(const art::Event& evt) override;
  void beginJob() override;

private:
  std::string pTracks, pCellHits, pRawDigits;
  TTree* fSummaryTree = nullptr;
  TH2* fBadChannels = nullptr;
  std::unique_ptr<CellSummary> fSummaryOwner;  ///< the tree's buffer, kept for the job
  CellSummary* fsummary = nullptr;
  /// (plane << 16 | cell) of the tracks' hits to the DAQ channel of the event's last digit on
  /// that cell (0: none).
  std::unordered_map<uint32_t, uint32_t> fDigitOfCell;
};

void CellToCell::beginJob()
{
  art::ServiceHandle<art::TFileService> tfs;
  fSummaryOwner = std::make_unique<CellSummary>();
  fsummary = fSummaryOwner.get();
  fSummaryTree = tfs->make<TTree>("Cosmics", "Cosmic Information Tree");
  fSummaryTree->Branch("fCellSummary", "c2c::CellSummary", &fsummary, 1600, 99);
  fBadChannels = tfs->make<TH2F>("Masked Channels in Detector", ";Plane;Cell", 210, 0, 209, 100, 0, 99);
}

void CellToCell::analyze(const art::Event& evt)
{
  const auto& tracks = *evt.getValidHandle<std::vector<rb::Track>>(pTracks);
  const auto& digits = *evt.getValidHandle<std::vector<rawdata::RawDigit>>(pRawDigits);
  const geo::GeometryBase& geom = *art::ServiceHandle<geo::Geometry>();
  const daqchannelmap::DAQChannelMap& map = *art::ServiceHandle<cmap::CMap>()->Map();
  const calib::Calibrator& cal = *art::ServiceHandle<calib::Calibrator>();

  if (EVENT == 0) {
    const chaninfo::BadChanList& bad = *art::ServiceHandle<chaninfo::BadChanList>();
    for (unsigned p = 0; p < geom.NPlanes(); ++p)
      for (unsigned c = 0; c < geom.Plane(p)->Ncells(); ++c)
        if (bad.IsBad(int(p), int(c))) fBadChannels->Fill(p, c);
  }
  ++EVENT;

  // One pass over the digits for the cells of the tracks' hits: the last digit of each such cell
  // wins, as a scan in collection order gives (instead of a scan of every digit per hit).
  fDigitOfCell.clear();
  for (const rb::Track& track : tracks)
    for (unsigned i = 0; i < track.NCell(); ++i) {
      const auto hit = track.Cell(i);
      fDigitOfCell.emplace(uint32_t(hit->Plane()) << 16 | hit->Cell(), 0u);
    }
  if (!fDigitOfCell.empty())
    for (const rawdata::RawDigit& d : digits) {
      if (!map.IsValidDChan(d.DaqChannel())) continue;  // matches no cell of this detector
      const uint32_t l = map.ToLChan(d.DaqChannel());
      const auto found = fDigitOfCell.find(daqchannelmap::DAQChannelMap::getPlane(l) << 16 |
                                           daqchannelmap::DAQChannelMap::getCell(l));
      if (found != fDigitOfCell.end()) found->second = d.DaqChannel();
    }

  const uint64_t time = evt.time().value();
  CellSummary& s = *fsummary;
  for (std::size_t k = 0; k < tracks.size(); ++k) {
    const rb::Track& track = tracks[k];
    const TVector3 start = track.Start(), dir = track.Dir();
    const double length = track.TotalLength();
    const TVector3 end = start + length * dir;
    std::vector<calib::EPathQuality> quality;
    const std::vector<double> paths = calib::BestPathEstimates(geom, track.PlaneCellPairs(), dir, quality, {});
    const PlaneFlags flags = CountPlanes(track, geom.NPlanes());

    s.EventNumber = int(evt.event());
    s.RunNumber = int(evt.run());
    s.SubrunNumber = int(evt.subRun());
    s.SubrunTime = int(uint32_t(time >> 32));
    s.EventTime = int(uint32_t(time & 0xFFFFFFFFu));
    s.TrackNumber = int(tracks.size());
    s.TrackSliceNumber = int(k + 1);
    s.NCell = int(track.NCell());
    s.NXCell = int(track.NXCell());
    s.NYCell = int(track.NYCell());
    s.NXPlane = flags.nXPlane;
    s.NYPlane = flags.nYPlane;
    s.NPlane = flags.nXPlane + flags.nYPlane;
    s.TrackLength = length;
    s.xTrackStart = start.X(), s.yTrackStart = start.Y(), s.zTrackStart = start.Z();
    s.xTrackEnd = end.X(), s.yTrackEnd = end.Y(), s.zTrackEnd = end.Z();
    s.dX = dir.X(), s.dY = dir.Y(), s.dZ = dir.Z();
    s.CutPlaneNumber = flags.nXPlane > 3 && flags.nYPlane > 3;
    s.CutPlaneNumberTotal = flags.nXPlane + flags.nYPlane > 8;
    s.CutContinuousTrackFour = flags.four;
    s.CutContinuousTrackFive = flags.five;
    s.CutTrackiness = flags.trackiness;

    for (unsigned i = 0; i < track.NCell(); ++i) {
      const art::Ptr<rb::CellHit> hit = track.Cell(i);
      const rb::RecoHit reco = cal.MakeRecoHit(*hit, track.W(hit.get()));
      if (!reco.IsCalibrated()) continue;
      s.view = hit->View() == geo::kX ? 0 : 1;
      s.X = reco.X(), s.Y = reco.Y(), s.Z = reco.Z();
      s.AverageCellPathLength = -99;
      if (dir.X() > 0 || dir.Y() > 0 || dir.Z() > 0)
        s.AverageCellPathLength = geo::AverageCellPathLength(hit->View(), dir.X(), dir.Y(), dir.Z());
      s.BECPL = i < paths.size() ? paths[i] : -99;
      s.TrackQuality = i < quality.size() ? int(quality[i]) + 1 : 0;
      s.DiBlock = s.DCM = s.FEB = s.DAQChannel = 0;
      const auto found = fDigitOfCell.find(uint32_t(hit->Plane()) << 16 | hit->Cell());
      if (found != fDigitOfCell.end() && found->second != 0) {
        const uint32_t d = found->second;
        s.DAQChannel = int(d);
        s.DiBlock = int(daqchannelmap::DAQChannelMap::getDiBlock(d));
        s.DCM = int(daqchannelmap::DAQChannelMap::getDCM(d));
        s.FEB = int(daqchannelmap::DAQChannelMap::getFEB(d));
      }
      s.cell = hit->Cell();
      s.plane = hit->Plane();
      s.CellTime = hit->TNS();
      s.RecoTime = reco.T();
      s.PE = hit->PE();
      s.PECorr = reco.PECorr();
      fSummaryTree->Fill();
    }
  }
}

}  // namespace c2c

DEFINE_ART_MODULE(c2c::CellToCell)
