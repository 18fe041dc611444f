// dprf::ChannelPlots: per-pixel raw-hit histograms of a chosen list of front-end boards, once for
// every digit of a board and once for the hits of good tracks, with detector-wide plane-versus-cell
// maps and the track-size distributions before and after the good-track cuts.
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "CMap/CMap.h"
#include "DAQChannelMap/DAQChannelMap.h"
#include "DetectorPerformance/RawFebPlots.h"
#include "Geometry/Geometry.h"
#include "RawData/RawDigit.h"
#include "RecoBase/Track.h"
#include "RecoBaseHit/CellHit.h"
#include "TH1F.h"
#include "TH2F.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Run.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace dprf {

class ChannelPlots : public art::EDAnalyzer {
public:
  struct ViewH {
    TH2F* hists[2] = {nullptr, nullptr};
  };
  /// Group -> FEB key -> bundle; the module owns the bundles.
  using FebPlotSet = std::map<unsigned, std::map<unsigned, std::unique_ptr<RawFebPlots>>>;

  explicit ChannelPlots(const fhicl::ParameterSet& p);
  void beginRun(const art::Run& run) override;
  void analyze(const art::Event& evt) override;
  void endJob() override {}

  static std::string HRFebToStringLabel(unsigned group, int detId, unsigned diblock, unsigned dcm, unsigned feb);

private:
  /// The bundles a FEB key feeds, groups in ascending order: one lookup per digit.
  using FebIndex = std::unordered_map<unsigned, std::vector<RawFebPlots*>>;

  void FillFebRawPlots(const FebIndex& set, const rawdata::RawDigit& digit);
  bool TrackOK(const rb::Track& track);
  void FillEventPlots();
  void ResetEventPlots();
  /// Plane, cell and view (0 X, 1 Y) of a digit's electronics channel; false for a channel the
  /// detector does not have (counted, warned about once).
  bool Locate(unsigned daqChannel, unsigned& plane, unsigned& cell, int& view);
  static FebIndex Index(const FebPlotSet& set);

  fhicl::ParameterSet fPSet;
  std::vector<unsigned> fHumanReadableFEBs;
  unsigned fMinPlaneTrack;
  unsigned fMinCellTrack;
  unsigned fMinCellTrackView;
  std::string fRawDigitLabel;
  std::string fCellHitLabel;
  std::string fTrackLabel;
  std::map<unsigned, ViewH> fHBookedChanCP;
  TH2F* fHRawDigits[2][2] = {};
  TH1F* fHExtentPlaneTrk[2] = {};
  TH1F* fHNCellTrk[2] = {};
  TH1F* fHNCellViewTrk[2][2] = {};
  FebPlotSet fFebRawAll;
  FebPlotSet fFebRawOnTrack;
  FebIndex fIndexAll;
  FebIndex fIndexOnTrack;
  unsigned long fUnknownChannels = 0;
};

ChannelPlots::ChannelPlots(const fhicl::ParameterSet& p)
  : art::EDAnalyzer(p),
    fPSet(p),
    fHumanReadableFEBs(p.get<std::vector<unsigned>>("FEBs")),
    fMinPlaneTrack(p.get<unsigned>("MinPlaneTrack")),
    fMinCellTrack(p.get<unsigned>("MinCellTrack")),
    fMinCellTrackView(p.get<unsigned>("MinCellTrackView")),
    fRawDigitLabel(p.get<std::string>("RawDigitLabel")),
    fCellHitLabel(p.get<std::string>("CellHitLabel")),
    fTrackLabel(p.get<std::string>("TrackLabel"))
{
}

std::string ChannelPlots::HRFebToStringLabel(unsigned group, int detId, unsigned diblock, unsigned dcm, unsigned feb)
{
  char s[64];
  std::snprintf(s, sizeof s, "g%d_%d_%2.2d_%2.2d_%2.2d", int(group), detId, int(diblock), int(dcm), int(feb));
  return s;
}

ChannelPlots::FebIndex ChannelPlots::Index(const FebPlotSet& set)
{
  FebIndex index;
  for (const auto& [group, febs] : set)
    for (const auto& [key, plots] : febs) index[key].push_back(plots.get());
  return index;
}

bool ChannelPlots::Locate(unsigned daqChannel, unsigned& plane, unsigned& cell, int& view)
{
  art::ServiceHandle<cmap::CMap> cmap;
  const daqchannelmap::DAQChannelMap* map = cmap->Map();
  if (!map->IsValidDChan(daqChannel)) {
    if (fUnknownChannels++ == 0)
      mf::LogWarning("CPLTWarn") << "electronics channel " << daqChannel
                                 << " is not on this detector: skipped (and counted)";
    return false;
  }
  const daqchannelmap::lchan l = map->ToLChan(daqChannel);
  plane = daqchannelmap::DAQChannelMap::getPlane(l);
  cell = daqchannelmap::DAQChannelMap::getCell(l);
  art::ServiceHandle<geo::Geometry> geom;
  view = geom->Plane(plane)->View() == geo::kX ? 0 : 1;
  return true;
}

void ChannelPlots::beginRun(const art::Run&)
{
  art::ServiceHandle<geo::Geometry> geom;
  art::ServiceHandle<art::TFileService> tfs;
  art::ServiceHandle<cmap::CMap> cmap;
  const int detId = int(geom->DetId());
  const unsigned nPlanes = geom->NPlanes();
  const char* viewName[2] = {"X", "Y"};
  unsigned nCells[2];
  for (int v = 0; v < 2; ++v) {
    const auto planes = geom->GetPlanesByView(v == 0 ? geo::kX : geo::kY);
    nCells[v] = planes.empty() ? 0 : geom->Plane(*planes.begin())->Ncells();
  }
  auto planeCellMap = [&](const std::string& name, const std::string& title, int v) {
    return tfs->make<TH2F>(name.c_str(), title.c_str(), nPlanes + 1, -0.5, nPlanes + 0.5, nCells[v] + 1, -0.5,
                           nCells[v] + 0.5);
  };

  fFebRawAll.clear();
  fFebRawOnTrack.clear();
  for (unsigned n : fHumanReadableFEBs) {
    const unsigned group = (n / 1000000) % 100, diblock = (n / 10000) % 100, dcm = (n / 100) % 100, feb = n % 100;
    const std::string label = HRFebToStringLabel(group, detId, diblock, dcm, feb);
    const unsigned key = daqchannelmap::DAQChannelMap::encodeDChan(detId, diblock, dcm, feb, 0);
    fFebRawAll[group][key] = std::make_unique<RawFebPlots>(label, "All", true, fPSet);
    fFebRawOnTrack[group][key] = std::make_unique<RawFebPlots>(label, "OnTracks", true, fPSet);
    ViewH& booked = fHBookedChanCP[group];
    if (booked.hists[0] == nullptr)
      for (int v = 0; v < 2; ++v)
        booked.hists[v] = planeCellMap("HBookedChanCP_" + std::string(viewName[v]) + "_" + std::to_string(group),
                                       "Booked Channel, " + std::string(viewName[v]) + ", group " + std::to_string(group), v);
    for (unsigned pixel = 0; pixel < RawFebPlots::kPixels; ++pixel) {
      unsigned plane, cell;
      int view;
      if (Locate(daqchannelmap::DAQChannelMap::encodeDChan(detId, diblock, dcm, feb, pixel), plane, cell, view))
        booked.hists[view]->Fill(plane, cell, 1);
    }
  }
  fIndexAll = Index(fFebRawAll);
  fIndexOnTrack = Index(fFebRawOnTrack);

  std::cout << "$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$ geo::kXorY = " << "Here" << std::endl;
  for (int v = 0; v < 2; ++v) {
    std::cout << "$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$ LOOPING  $$$$$$$$ " << std::endl;
    for (int cut = 0; cut < 2; ++cut)
      fHRawDigits[v][cut] = planeCellMap("HRawDigits_" + std::string(viewName[v]) + "_" + std::to_string(cut),
                                         "Raw Digits, " + std::string(viewName[v]) + ", " +
                                           (cut == 0 ? "All" : "On Good Tracks"), v);
  }
  auto planeAxis = [&](const std::string& name, const std::string& title) {
    return tfs->make<TH1F>(name.c_str(), title.c_str(), nPlanes + 1, -0.5, nPlanes + 0.5);
  };
  for (int cut = 0; cut < 2; ++cut) {
    const std::string c = std::to_string(cut), cutName = cut == 0 ? "All Tracks" : "Good Tracks";
    fHExtentPlaneTrk[cut] = planeAxis("HExtentPlaneTrk_" + c, "Track Extent, Planes, " + cutName);
    fHNCellTrk[cut] = planeAxis("HNCellTrk_" + c, "Track Number of Cells, " + cutName);
    fHNCellViewTrk[0][cut] = planeAxis("HNCellViewTrk_X_" + c, "Track Number of Cells, X, " + cutName);
    fHNCellViewTrk[1][cut] = planeAxis("HNCellViewTrk_Y_" + c, "Track Number of Cells, Y, " + cutName);
  }
}

void ChannelPlots::FillFebRawPlots(const FebIndex& set, const rawdata::RawDigit& digit)
{
  const auto it = set.find(digit.DaqChannel() & ~0xFFu);
  if (it == set.end()) return;
  const unsigned pixel = daqchannelmap::DAQChannelMap::getPixel(digit.DaqChannel());
  for (RawFebPlots* plots : it->second) plots->AddHit(float(digit.ADC()), pixel);
}

bool ChannelPlots::TrackOK(const rb::Track& track)
{
  const unsigned extent = track.ExtentPlane(geo::kXorY), n = track.NCell(), nx = track.NXCell(),
                 ny = track.NYCell();
  const unsigned values[4] = {extent, n, nx, ny};
  TH1F* const hists[2][4] = {{fHExtentPlaneTrk[0], fHNCellTrk[0], fHNCellViewTrk[0][0], fHNCellViewTrk[1][0]},
                             {fHExtentPlaneTrk[1], fHNCellTrk[1], fHNCellViewTrk[0][1], fHNCellViewTrk[1][1]}};
  for (int k = 0; k < 4; ++k) hists[0][k]->Fill(values[k]);
  if (extent < fMinPlaneTrack || n < fMinCellTrack || nx < fMinCellTrackView || ny < fMinCellTrackView) return false;
  for (int k = 0; k < 4; ++k) hists[1][k]->Fill(values[k]);
  return true;
}

void ChannelPlots::ResetEventPlots()
{
  for (FebPlotSet* set : {&fFebRawAll, &fFebRawOnTrack})
    for (auto& [group, febs] : *set)
      for (auto& [key, plots] : febs) plots->Reset();
}

void ChannelPlots::FillEventPlots()
{
  for (FebPlotSet* set : {&fFebRawAll, &fFebRawOnTrack})
    for (auto& [group, febs] : *set)
      for (auto& [key, plots] : febs) plots->FinishEvent();
}

void ChannelPlots::analyze(const art::Event& evt)
{
  ResetEventPlots();
  const std::vector<rawdata::RawDigit>* digits = nullptr;
  try {
    digits = evt.getValidHandle<std::vector<rawdata::RawDigit>>(fRawDigitLabel).product();
  } catch (const cet::exception&) {
    mf::LogWarning("CPLTWarn") << "Failed to find a RawDigit, bail";
    return;
  }
  unsigned plane, cell;
  int view;
  for (const rawdata::RawDigit& d : *digits) {
    if (!Locate(d.DaqChannel(), plane, cell, view)) continue;
    fHRawDigits[view][0]->Fill(plane, cell);
    FillFebRawPlots(fIndexAll, d);
  }

  const std::vector<rb::Track>* tracks = nullptr;
  try {
    tracks = evt.getValidHandle<std::vector<rb::Track>>(fTrackLabel).product();
  } catch (const cet::exception&) {
    FillEventPlots();
    return;
  }
  if (tracks->empty()) {
    FillEventPlots();
    return;
  }
  try {
    evt.getValidHandle<std::vector<rb::CellHit>>(fCellHitLabel);
  } catch (const cet::exception& e) {
    mf::LogError("CPLTWarn") << "\nFound Tracks but no CellHits!\n";
    throw cet::exception("CPLTWarn") << "Found tracks under \"" << fTrackLabel << "\" but no cell hits under \""
                                     << fCellHitLabel << "\"\n";
  }
  for (const rb::Track& track : *tracks) {
    if (!TrackOK(track)) continue;
    for (unsigned i = 0; i < track.NCell(); ++i) {
      const rb::CellHit& hit = *track.Cell(i);
      if (!Locate(hit.DaqChannel(), plane, cell, view)) continue;
      fHRawDigits[view][1]->Fill(plane, cell);
      FillFebRawPlots(fIndexOnTrack, hit);
    }
  }
  FillEventPlots();
}

}  // namespace dprf

DEFINE_ART_MODULE(dprf::ChannelPlots)
