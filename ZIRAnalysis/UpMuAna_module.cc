// onyxddt::UpMuAna: for the three-dimensional tracks the online trigger found in its slices,
// corrects every hit time for the light travel in the fibre (and optionally the DCM offset),
// compares it with the time a particle at the speed of light would show along the track and fits
// the upward (slope +1) and downward (slope -1) hypotheses. Per-hit and per-track values go to
// the ntuples "hit_ntuple" and "track_ntuple".
#include <cmath>
#include <cstdint>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "DAQChannelMap/DAQChannelMap.h"
#include "RawData/RawTrigger.h"
#include "Simulation/FLSHitList.h"
#include "TCanvas.h"
#include "TNtuple.h"
#include "TriggerHits/DAQHit.h"
#include "ZIRAnalysis/func/TimingFits.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/FindManyP.h"
#include "art/Framework/Core/FindOneP.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace onyxddt {

class UpMuAna : public art::EDAnalyzer {
public:
  explicit UpMuAna(const fhicl::ParameterSet& p);
  void beginJob() override;
  void analyze(const art::Event& evt) override;

private:
  /// Hit lists of one fit: expected time, measured time and their errors.
  struct TimedHits {
    std::vector<double> expected, measured, expectedError, measuredError;
    void Add(double e, double m, double eErr, double mErr)
    {
      expected.push_back(e);
      measured.push_back(m);
      expectedError.push_back(eErr);
      measuredError.push_back(mErr);
    }
    std::size_t size() const { return expected.size(); }
  };

  void GetXYZ(const DAQHit& hit, const TVector3& start, const TVector3& end, float xyzd[4]) const;
  static float GetPigtail(const DAQHit& hit);
  static float GetT(int32_t ticks, float distance) { return float(ticks * 15.625 - distance / 15.3); }
  static float GetRes(uint16_t adc);
  void AnalyzeTrack(const art::Event& evt, const Track3D& track, const HitList& hits);

  bool isMC;
  bool UseTimeOffsets;
  uint32_t _nTracks = 0;
  const float c0 = -759.5f, p0 = 4.57f, cw = 3.97f, pw = 6.654f;
  std::string _trackModuleLabel, _trackInstanceLabel, _trackToSliceInstanceLabel;
  std::string _sliceModuleLabel, _sliceInstanceLabel;
  std::string _FLSHitListLabel, _RawDigitLabel;
  std::map<std::string, TNtuple*> ntup_;
  TCanvas* can = nullptr;
  art::ServiceHandle<art::TFileService> tfs_;
};

UpMuAna::UpMuAna(const fhicl::ParameterSet& p)
  : art::EDAnalyzer(p),
    isMC(p.get<bool>("isMC")),
    UseTimeOffsets(p.get<bool>("UseTimeOffsets")),
    _trackModuleLabel(p.get<std::string>("TrackModuleLabel")),
    _trackInstanceLabel(p.get<std::string>("TrackInstanceLabel", "")),
    _trackToSliceInstanceLabel(p.get<std::string>("TrackToSliceInstanceLabel", "")),
    _sliceModuleLabel(p.get<std::string>("SliceModuleLabel")),
    _sliceInstanceLabel(p.get<std::string>("SliceInstanceLabel", ""))
{
  if (isMC) {
    _FLSHitListLabel = p.get<std::string>("FLSHitListLabel");
    _RawDigitLabel = p.get<std::string>("RawDigitLabel");
  }
}

void UpMuAna::beginJob()
{
  ntup_["hit_ntuple"] = tfs_->make<TNtuple>(
      "hit_ntuple", "Per hit variables",
      "Run:Event:TrackID:iHit:View:eT:mT:mT_uncor:compMT:truthT:TDC:ADC:Plane:Cell:DCM:X:Y:Z:D:TrackLen");
  ntup_["track_ntuple"] = tfs_->make<TNtuple>(
      "track_ntuple", "Slope NTuple",
      "StartX:StartY:StartZ:EndX:EndY:EndZ:dTX:dTY:TrackLen:TrackID:R2x:R2y:nXhits:nYhits:SlopeX:SlopeY:SlopeXY:"
      "Chi2X:Chi2Y:Chi2XY:ProbUpX:ProbDnX:ProbUpY:ProbDnY:ProbUpXY:ProbDnXY:ProbUpRoot:ProbDnRoot");
  can = tfs_->make<TCanvas>("can", "can", 800, 600);
}

void UpMuAna::GetXYZ(const DAQHit& hit, const TVector3& start, const TVector3& end, float xyzd[4]) const
{
  float x = c0 + hit.Cell().val * cw, y = x;
  const float z = p0 + hit.Plane().val * pw;
  float d = -999.9f;
  const float x0 = c0 + float(start.X()) * cw, x1 = c0 + float(end.X()) * cw;
  const float y0 = c0 + float(start.Y()) * cw, y1 = c0 + float(end.Y()) * cw;
  const float z0 = p0 + float(start.Z()) * pw, z1 = p0 + float(end.Z()) * pw;
  if (hit.View().val == daqchannelmap::X_VIEW) {
    y = y0 + (y1 - y0) / (z1 - z0) * (z - z0);
    d = 800 - y;
  }
  else if (hit.View().val == daqchannelmap::Y_VIEW) {
    x = x0 + (x1 - x0) / (z1 - z0) * (z - z0);
    d = 800 - x;
  }
  if (d < 0) d = 0;
  xyzd[0] = x;
  xyzd[1] = y;
  xyzd[2] = z;
  xyzd[3] = d;
}

float UpMuAna::GetPigtail(const DAQHit& hit)
{
  static constexpr float kPigtail[32] = {
      34.5738, 38.4379, 42.302,  46.166,  50.0301, 53.8942, 57.7582, 61.6223, 64.7504, 68.6144, 72.4785,
      76.3426, 80.2067, 84.0707, 87.9348, 91.079,  95.3301, 99.1941, 103.058, 106.922, 110.786, 114.65,
      118.514, 122.379, 125.507, 129.371, 133.235, 137.099, 140.963, 144.827, 148.691, 150.751};
  int pos = hit.Cell().val % 32;
  if (hit.View().val == daqchannelmap::X_VIEW) pos = 31 - pos;
  return kPigtail[pos];
}

float UpMuAna::GetRes(uint16_t adc)
{
  float res = 3000.f / adc;
  if (adc < 50) res = 60;
  if (adc > 400) res = 7.5;
  return 2 * res;
}

void UpMuAna::analyze(const art::Event& evt)
{
  if (isMC) {
    const auto triggers = evt.getValidHandle<std::vector<rawdata::RawTrigger>>(_RawDigitLabel);
    (void)triggers->at(0);
    const auto deposits = evt.getValidHandle<std::vector<sim::FLSHitList>>(_FLSHitListLabel);
    if (deposits->empty()) std::cout << "FLSHitList is empty!" << std::endl;
  }
  const auto slices =
      evt.getValidHandle<std::vector<HitList>>(art::InputTag(_sliceModuleLabel, _sliceInstanceLabel));
  const art::FindManyP<Track3D> find_tracks(slices, evt,
                                            art::InputTag(_trackModuleLabel, _trackToSliceInstanceLabel));
  if (!find_tracks.isValid())
    throw cet::exception("UpMuAna") << "condition \"find_tracks.isValid()\" failed: no association from slices \""
                                    << _sliceModuleLabel << ":" << _sliceInstanceLabel << "\" to tracks under \""
                                    << _trackModuleLabel << ":" << _trackToSliceInstanceLabel << "\"\n";
  for (std::size_t s = 0; s < slices->size(); ++s) {
    const std::vector<art::Ptr<Track3D>>& tracks = find_tracks.at(s);
    if (tracks.empty()) continue;
    const art::FindOneP<HitList> fohl(tracks, evt, art::InputTag(_trackModuleLabel));
    if (!fohl.isValid())
      throw cet::exception("UpMuAna") << "condition \"fohl.isValid()\" failed: no association from tracks to hit "
                                      << "lists under \"" << _trackModuleLabel << "\"\n";
    if (fohl.size() != tracks.size())
      throw cet::exception("UpMuAna") << "condition \"fohl.size() == tracks.size()\" failed: " << fohl.size()
                                      << " hit lists for " << tracks.size() << " tracks\n";
    for (std::size_t t = 0; t < tracks.size(); ++t) {
      static const HitList kNoHits;
      const art::Ptr<HitList>& hits = fohl.at(t);
      AnalyzeTrack(evt, *tracks[t], hits ? *hits : kNoHits);
    }
  }
}

void UpMuAna::AnalyzeTrack(const art::Event& evt, const Track3D& track, const HitList& hits)
{
  const TVector3& start = track.Start();
  const TVector3& end = track.End();
  int StartX = int(start.X()), StartY = int(start.Y()), StartZ = int(start.Z());
  int EndX = int(end.X()), EndY = int(end.Y()), EndZ = int(end.Z());
  if (StartY > EndY) {
    std::swap(StartX, EndX);
    std::swap(StartY, EndY);
    std::swap(StartZ, EndZ);
  }
  const TVector3 length((end.X() - start.X()) * cw, (end.Y() - start.Y()) * cw, (end.Z() - start.Z()) * pw);
  const float tr_length = float(length.Mag());
  const float exp_trav_time = tr_length / 29.97f;
  // A track in one plane has no z extent to interpolate along: skipped like the other cuts.
  if (tr_length < 200 || !track.Is3D() || end.Z() == start.Z()) return;

  uint64_t T0X = 0, T1X = 0, T0Y = 0, T1Y = 0;
  std::vector<double> xCells, xPlanes, yCells, yPlanes;
  for (const DAQHit& h : hits) {
    const int cell = h.Cell().val;
    if (h.View().val == daqchannelmap::X_VIEW) {
      if (cell == StartX) T0X = h.TDC().val;
      if (cell == EndX) T1X = h.TDC().val;
      xCells.push_back(cell);
      xPlanes.push_back(h.Plane().val);
    }
    else if (h.View().val == daqchannelmap::Y_VIEW) {
      if (cell == StartY) T0Y = h.TDC().val;
      if (cell == EndY) T1Y = h.TDC().val;
      yCells.push_back(cell);
      yPlanes.push_back(h.Plane().val);
    }
  }
  const uint64_t T0 = T0Y;
  float fitX[3], fitY[3];
  timing::LinFit(xCells, xPlanes, fitX);
  timing::LinFit(yCells, yPlanes, fitY);
  const float r2x = fitX[2], r2y = fitY[2];
  const int32_t dTX = int32_t(uint32_t(T0X - T1X)), dTY = int32_t(uint32_t(T0Y - T1Y));

  TimedHits xHits, yHits, allHits;
  std::size_t nxhit = 0, nyhit = 0, untimed = 0;
  const int zLo = std::min(StartZ, EndZ), zHi = std::max(StartZ, EndZ);
  for (std::size_t i = 0; i < hits.size(); ++i) {
    const DAQHit& h = hits[i];
    const int32_t meas_time = int32_t(uint32_t(h.TDC().val - T0));
    if (h.ADC().val < 50) continue;
    float pos[4];
    GetXYZ(h, start, end, pos);
    const float pigtail = GetPigtail(h);
    float tns = GetT(meas_time, pos[3] + pigtail);
    const float tns2 = tns;
    const float DCM_off = UseTimeOffsets ? float(h.Cell().val / 64) * 40.f : 0.f;
    tns -= DCM_off;
    const int plane = h.Plane().val, cell = h.Cell().val;
    const bool xView = h.View().val == daqchannelmap::X_VIEW;
    const int cLo = xView ? std::min(StartX, EndX) : std::min(StartY, EndY);
    const int cHi = xView ? std::max(StartX, EndX) : std::max(StartY, EndY);
    if (plane < zLo || plane > zHi || cell < cLo || cell > cHi) continue;
    const float exp_time = xView ? float(cell - StartX) * exp_trav_time / float(EndX - StartX)
                                 : float(cell - StartY) * exp_trav_time / float(EndY - StartY);
    // No positive distance to the readout (a hit of neither view, or one whose interpolated
    // position lies past the readout end, as beyond the fractional end plane of a steep track):
    // its fibre delay is unknown, so it is not timed.
    if (!(pos[3] > 0)) {
      ++untimed;
      continue;
    }
    const float res = GetRes(h.ADC().val);
    // A view whose ends share a cell gives no expected time: written, but kept out of the fits.
    if (std::isfinite(exp_time)) {
      if (xView) {
        xHits.Add(exp_time, tns, 0, res);
        ++nxhit;
      }
      else if (h.View().val == daqchannelmap::Y_VIEW) {
        yHits.Add(exp_time, tns, 0, res);
        ++nyhit;
      }
      allHits.Add(exp_time, tns, 0, res);
    }
    const float row[20] = {float(evt.run()), float(evt.event()), float(_nTracks), float(i),
                           h.View().val == daqchannelmap::Y_VIEW ? 1.f : 0.f, exp_time, tns, tns2, 0.f, 0.f,
                           float(meas_time), float(h.ADC().val), float(plane), float(cell), float(h.getDCM().val),
                           pos[0], pos[1], pos[2], pos[3], tr_length};
    ntup_["hit_ntuple"]->Fill(row);
  }
  if (untimed > 0)
    mf::LogWarning("UpMuAna") << "event " << evt.id() << ", track " << _nTracks << ": " << untimed
                              << " hit(s) without a positive distance to the readout left out";

  if (nxhit + nyhit > 20) {
    const auto rootProb = [&](float slope) {
      const float p = timing::RootFitLLR(allHits.expected, allHits.measured, allHits.measuredError, slope);
      return p < 1e-30f || !std::isfinite(p) ? 1e-30f : p;
    };
    const float P_up_root = rootProb(+1), P_down_root = rootProb(-1);
    const timing::LLRResult fx = timing::LinFitLLR(xHits.expected, xHits.measured, xHits.measuredError);
    const timing::LLRResult fy = timing::LinFitLLR(yHits.expected, yHits.measured, yHits.measuredError);
    const timing::LLRResult fa = timing::LinFitLLR(allHits.expected, allHits.measured, allHits.measuredError);
    const float row[28] = {float(StartX), float(StartY), float(StartZ), float(EndX), float(EndY), float(EndZ),
                           float(dTX), float(dTY), tr_length, float(_nTracks), r2x, r2y, float(nxhit), float(nyhit),
                           float(fx.slope), float(fy.slope), float(fa.slope), float(fx.chi2), float(fy.chi2),
                           float(fa.chi2), float(fx.pUp), float(fx.pDown), float(fy.pUp), float(fy.pDown),
                           float(fa.pUp), float(fa.pDown), P_up_root, P_down_root};
    ntup_["track_ntuple"]->Fill(row);
  }
  ++_nTracks;
}

}  // namespace onyxddt

DEFINE_ART_MODULE(onyxddt::UpMuAna)
