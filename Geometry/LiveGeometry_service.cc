// geo::LiveGeometry: set-up, status grid, digit counts, bad boxes and the instrumented region.
// The distance and muon-catcher queries are in LiveGeometryQueries.cxx.
#include "Geometry/LiveGeometry.h"

#include <algorithm>
#include <iostream>

#include "DAQChannelMap/DAQChannelMap.h"
#include "BadChanList/BadChanList.h"
#include "Geometry/Geometry.h"
#include "Geometry/LiveGeometryDetail.h"
#include "RawData/RawDigit.h"
#include "RunHistoryService/RunHistoryService.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Principal/Run.h"
#include "art/Framework/Services/Registry/ActivityRegistry.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib_except/exception.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace geo {

using live_detail::Center;

LiveGeometry::LiveGeometry(const fhicl::ParameterSet& pset, art::ActivityRegistry& reg)
  : fRawDigitLabel(pset.get<std::string>("RawDigitLabel")),
    fEventCheck(pset.get<bool>("EventCheck")),
    fCheckBadChan(pset.get<bool>("CheckBadChannels")),
    fVerbose(pset.get<bool>("Verbose")),
    fCalHitLabel(pset.get<std::string>("CalHitLabel"))
{
  reg.sPostBeginRun.watch(this, &LiveGeometry::postBeginRun);
  reg.sPreProcessEvent.watch(this, &LiveGeometry::preBeginEvent);
}

LiveGeometry::~LiveGeometry()
{
  if (fEventCheck && fEdgeTopYZ > 0)
    mf::LogInfo("LiveGeometry") << "LiveGeometry found " << fNDropouts << " dropped DCMs out of "
                                << fNEvents << " events.";
  if (fNBadDigits > 0)
    mf::LogWarning("LiveGeometry") << "LiveGeometry skipped " << fNBadDigits
                                   << " raw digits whose DAQ channel names no DCM (1-12) of a diblock (1-14).";
}

int LiveGeometry::DCMStatus(int diblock, int dcm) const
{
  if (diblock < 1 || diblock > kMaxDiblocks || dcm < 1 || dcm > kMaxDCMs) return -1;
  return fDCMs[dcm - 1][diblock - 1];
}

bool LiveGeometry::FailsBadChannelTest(bool nearDet, int position, int badFEBs, int badChannels)
{
  if (nearDet && (position == 0 || position == 3)) return badFEBs > 35 || badChannels > 1148;
  return badFEBs > 7;
}

void LiveGeometry::cellsOfDCM(int p, int& c0, int& c1) const
{
  const bool nearDet = fNumDCMs == 4;
  if (nearDet) {
    static constexpr int kFirst[4] = {0, 32, 32, 0}, kLast[4] = {31, 95, 95, 31};
    c0 = kFirst[p];
    c1 = kLast[p];
  } else {
    c0 = p < fNumDCMs / 2 ? 64 * p : 64 * (11 - p);
    c1 = c0 + 63;
  }
}

void LiveGeometry::SetupLiveGeo()
{
  for (auto& row : fDCMs) std::fill(std::begin(row), std::end(row), 1);
  art::ServiceHandle<geo::Geometry> geom;
  switch (geom->DetId()) {
  case onyxdaq::cnv::kFARDET:
    fNumDiblocks = 14; fNumDCMs = 12; fNumCells = 383; fNumChannels = 0x54000; fMassKtons = 14.0f;
    if (fVerbose) std::cout << "LiveGeometry: Detector set as Far Detector" << std::endl;
    break;
  case onyxdaq::cnv::kNEARDET:
    fNumDiblocks = 3; fNumDCMs = 4; fNumCells = 95; fNumChannels = 0x4800; fMassKtons = 0.3f;
    if (fVerbose) std::cout << "LiveGeometry: Detector set as Near Detector" << std::endl;
    break;
  default: break;
  }
  GetDetectorEdges();
  if (fVerbose) {
    std::cout << "LiveGeometry: Detector Edges: XZ front/back/-X/+X " << fEdgeFrontXZ << " " << fEdgeBackXZ
              << " " << fEdgeXMinusXZ << " " << fEdgeXPlusXZ << std::endl;
    std::cout << "LiveGeometry: Detector Edges: YZ front/back/top/bottom " << fEdgeFrontYZ << " "
              << fEdgeBackYZ << " " << fEdgeTopYZ << " " << fEdgeBottomYZ << std::endl;
  }
  GetRHInfo();
  if (fCheckBadChan) GetBCInfo();
  // Before any event there are no digit counts to judge: the first event hook does it.
  if (fEventSeen) {
    countDropouts();
    ++fNEvents;
  }
  FillBadBoxes();
  fSetup = true;
}

void LiveGeometry::GetDetectorEdges()
{
  art::ServiceHandle<geo::Geometry> geom;
  const auto det = geom->DetId();
  if (det != onyxdaq::cnv::kFARDET && det != onyxdaq::cnv::kNEARDET) {
    std::cout << "UNKNOWN DETECTOR!!!" << std::endl;
    fEdgeFrontXZ = fEdgeBackXZ = fEdgeXMinusXZ = fEdgeXPlusXZ = 0;
    fEdgeFrontYZ = fEdgeBackYZ = fEdgeTopYZ = fEdgeBottomYZ = 0;
  }
  const GeometryBase& g = *geom;
  const int N = fNumCells;
  const unsigned last = 64u * fNumDiblocks - 1;  // wraps for D = 0: the geometry rejects the plane
  fEdgeFrontXZ = Center(g, 1, 0).Z() - 3.5;
  fEdgeXMinusXZ = (Center(g, 1, 0).X() + Center(g, 63, 0).X()) / 2 - 2.3;
  fEdgeXPlusXZ = (Center(g, 1, N).X() + Center(g, 63, N).X()) / 2 + 2.3;
  fEdgeBackXZ = Center(g, last, 0).Z() + 3.5;
  fEdgeFrontYZ = (Center(g, 0, 0).Z() + Center(g, 0, 63).Z()) / 2 - 3.5;
  fEdgeBottomYZ = (Center(g, 0, 0).Y() + Center(g, 62, 0).Y()) / 2 - 2.3;
  fEdgeTopYZ = (Center(g, 0, N).Y() + Center(g, 62, N).Y()) / 2 + 2.3;
  fEdgeBackYZ = (Center(g, last - 1, N - 63).Z() + Center(g, last - 1, N).Z()) / 2 + 3.5;
  fMCFront = 1278.4;
  fMCBack = 1585.0;
  fMCEdge = 190.0;
  fMCTop = 67.5;
}

void LiveGeometry::GetRHInfo()
{
  art::ServiceHandle<onyx::dbi::RunHistoryService> rh;
  int febs[kMaxDiblocks][kMaxDCMs] = {};
  const int ndb = rh->NDiBlocks();
  if (ndb == 0) {
    for (auto& row : fDCMs) std::fill(std::begin(row), std::end(row), 2);
    return;
  }
  for (int i = 0; i < ndb; ++i) {
    const onyx::dbi::RunHistory::DiBlock& db = rh->GetDiBlock(i, false);
    if (db.num < 1 || db.num > kMaxDiblocks) {
      mf::LogWarning("LiveGeometry") << "run history diblock record " << i << " has number " << db.num
                                     << ", outside 1-" << kMaxDiblocks << "; ignored";
      continue;
    }
    for (std::size_t j = 0; j < db.dcm.size(); ++j) {
      if (j >= static_cast<std::size_t>(kMaxDCMs)) {
        mf::LogWarning("LiveGeometry") << "run history diblock " << db.num << " lists " << db.dcm.size()
                                       << " DCMs; those beyond " << kMaxDCMs << " are ignored";
        break;
      }
      febs[db.num - 1][j] = db.dcm[j].nInstrumentedFEBs;
      if (fVerbose)
        std::cout << "LiveGeometry: Got dcm: " << j << " on diblock " << db.num << " (which is number "
                  << i + 1 << " of " << ndb << ") with " << db.dcm[j].nInstrumentedFEBs << " instrumented "
                  << std::endl;
    }
  }
  const bool nearDet = fNumDCMs == 4;
  for (int d = 0; d < fNumDiblocks; ++d)
    for (int p = 0; p < fNumDCMs; ++p) {
      const int fewest = nearDet && (p == 0 || p == 3) ? 26 : 57;
      if (febs[d][p] < fewest) fDCMs[p][d] = 2;
    }
}

void LiveGeometry::GetBCInfo()
{
  art::ServiceHandle<chaninfo::BadChanList> bcl;
  const bool nearDet = fNumDCMs == 4;
  bool noted = false;
  for (int d = 0; d < fNumDiblocks; ++d) {
    for (int p = 0; p < fNumDCMs; ++p) {
      if (fDCMs[p][d] != 1) continue;
      int c0, c1;
      cellsOfDCM(p, c0, c1);
      const int firstPlane = 64 * d + (p < fNumDCMs / 2 ? 1 : 0);
      int badFEBs = 0, badChannels = 0;
      for (int k = 0; k < 32; ++k) {
        const int plane = firstPlane + 2 * k;
        for (int feb0 = c0; feb0 <= c1; feb0 += 32) {  // the DCM's FEBs on this plane
          int bad = 0;
          for (int i = 0; i < 32; ++i) bad += bcl->IsBad(plane, feb0 + i) ? 1 : 0;
          if (bad > 5) ++badFEBs;
          badChannels += bad;
        }
      }
      if (FailsBadChannelTest(nearDet, p, badFEBs, badChannels)) {
        fDCMs[p][d] = 0;
        if (!(nearDet && (p == 0 || p == 3))) noted = true;
      }
    }
  }
  if (noted) ++fNBadChan;
}

void LiveGeometry::countDropouts()
{
  for (int p = 0; p < fNumDCMs; ++p)
    for (int d = 0; d < fNumDiblocks; ++d)
      if (fDCMs[p][d] != 2 && fDCMe[p][d] == 0) ++fNDropouts;
}

void LiveGeometry::postBeginRun(const art::Run&)
{
  art::ServiceHandle<onyx::dbi::RunHistoryService> rh;  // must exist for every run
  if (!fSetup) return;
  for (auto& row : fDCMs) std::fill(std::begin(row), std::end(row), 1);
  GetRHInfo();
  if (fCheckBadChan) GetBCInfo();
}

void LiveGeometry::preBeginEvent(const art::Event& evt)
{
  for (auto& row : fDCMe) std::fill(std::begin(row), std::end(row), 0);
  fWall = 0;
  fEventSeen = true;
  art::Handle<std::vector<rawdata::RawDigit>> digits;
  if (!evt.getByLabel(art::InputTag(fRawDigitLabel), digits)) return;
  long bad = 0;
  for (const rawdata::RawDigit& digit : *digits) {
    const unsigned dcm = daqchannelmap::DAQChannelMap::getDCM(digit.DaqChannel());
    const unsigned diblock = daqchannelmap::DAQChannelMap::getDiBlock(digit.DaqChannel());
    if (dcm < 1 || dcm > kMaxDCMs || diblock < 1 || diblock > kMaxDiblocks) {
      ++bad;
      continue;
    }
    ++fDCMe[dcm - 1][diblock - 1];
  }
  if (bad > 0) {
    fNBadDigits += bad;
    mf::LogWarning("LiveGeometry") << "event " << evt.id() << ": " << bad
                                   << " raw digits with a DAQ channel outside the DCM grid skipped";
  }
  if (fSetup) {
    FillBadBoxes();
    countDropouts();
    ++fNEvents;
  }
}

void LiveGeometry::FillBadBoxes()
{
  fBadBoxXZ.clear();
  fBadBoxYZ.clear();
  art::ServiceHandle<geo::Geometry> geom;
  const GeometryBase& g = *geom;
  const int D = fNumDiblocks, M = fNumDCMs, N = fNumCells, half = M / 2;
  const bool nearDet = geom->DetId() == onyxdaq::cnv::kNEARDET;

  int live[kMaxDCMs][kMaxDiblocks] = {};
  for (int p = 0; p < M; ++p)
    for (int d = 0; d < D; ++d)
      live[p][d] = (fDCMs[p][d] == 0 || fDCMs[p][d] == 2 || (fEventCheck && fEventSeen && fDCMe[p][d] == 0)) ? 0 : 1;

  bool xzview[kMaxDiblocks + 1] = {}, yzview[kMaxDiblocks + 1] = {};
  for (int d = 0; d < D; ++d) {
    xzview[d] = yzview[d] = true;
    for (int p = 0; p < half; ++p) xzview[d] = xzview[d] && fDCMs[p][d] == 2;
    for (int p = half; p < M; ++p) yzview[d] = yzview[d] && fDCMs[p][d] == 2;
    if (xzview[d])
      for (int p = 0; p < half; ++p) live[p][d] = 1;
    if (yzview[d])
      for (int p = half; p < M; ++p) live[p][d] = 1;
  }

  // Region boxes: runs of diblocks whose every DCM of the view is uninstrumented.
  for (int view = 0; view < 2; ++view) {
    const bool* dead = view == 0 ? xzview : yzview;
    int start = -1;
    for (int d = 0; d <= D; ++d) {
      const bool in = d < D && dead[d];
      if (in && start < 0) start = d;
      if (!in && start >= 0) {
        const int s = start, e = d;
        BadBox b;
        if (view == 0) {
          b.Z1 = Center(g, 64 * s + 1, N).Z() - 3.5;
          b.XY2 = Center(g, 64 * s + 1, N).X() + 2.3;
          b.Z2 = Center(g, 64 * e - 1, 0).Z() + 3.5;
          b.XY1 = Center(g, 64 * e - 1, 0).X() - 2.3;
        } else {
          b.Z1 = Center(g, 64 * s, N).Z() - 3.5;
          b.XY2 = Center(g, 64 * e - 2, N).Y() + 2.3;
          b.Z2 = Center(g, 64 * e - 2, 0).Z() + 3.5;
          b.XY1 = Center(g, 64 * (D - 1), 0).Y() - 2.3;
        }
        b.type = 0;
        b.edge = true;
        (view == 0 ? fBadBoxXZ : fBadBoxYZ).push_back(b);
        start = -1;
      }
    }
  }

  // Whether DCM (p, d) lies at the outside of the live detector, among positions lo ... hi - 1.
  const auto atEdge = [&](int p, int d, int lo, int hi) {
    if (nearDet) return true;
    bool later = false, earlier = false, lower = false, higher = false;
    for (int k = d + 1; k < D; ++k) later = later || live[p][k];
    for (int k = 0; k < d; ++k) earlier = earlier || live[p][k];
    for (int q = lo; q < p; ++q) lower = lower || live[q][d];
    for (int q = p + 1; q < hi; ++q) higher = higher || live[q][d];
    return !later || !earlier || !lower || !higher;
  };
  for (int d = 0; d < D; ++d)
    for (int p = 0; p < half; ++p) {
      if (live[p][d]) continue;
      int c0, c1;
      cellsOfDCM(p, c0, c1);
      const TVector3 A = Center(g, 64 * d + 1, c0), B = Center(g, 64 * d + 63, c0);
      const TVector3 A1 = Center(g, 64 * d + 1, c1), B1 = Center(g, 64 * d + 63, c1);
      BadBox b;
      b.Z1 = A.Z() - 3.5;
      b.Z2 = B.Z() + 3.5;
      b.XY1 = (A.X() + B.X()) / 2 - 2.3;
      b.XY2 = (A1.X() + B1.X()) / 2 + 2.3;
      b.type = fDCMs[p][d] == 2 ? 0 : 1;
      b.edge = atEdge(p, d, 0, half);
      fBadBoxXZ.push_back(b);
    }
  for (int d = 0; d < D; ++d)
    for (int p = half; p < M; ++p) {
      if (live[p][d]) continue;
      int c0, c1;
      cellsOfDCM(p, c0, c1);
      const TVector3 P = Center(g, 64 * d, c0), Q = Center(g, 64 * d, c1);
      const TVector3 R = Center(g, 64 * d + 62, c0), S = Center(g, 64 * d + 62, c1);
      BadBox b;
      b.Z1 = (P.Z() + Q.Z()) / 2 - 3.5;
      b.XY1 = (P.Y() + R.Y()) / 2 - 2.3;
      b.Z2 = (S.Z() + R.Z()) / 2 + 3.5;
      b.XY2 = (S.Y() + Q.Y()) / 2 + 2.3;
      b.type = fDCMs[p][d] == 2 ? 0 : 1;
      b.edge = atEdge(p, d, half, M);
      fBadBoxYZ.push_back(b);
    }
  if (nearDet) {
    BadBox above;  // the space above the muon catcher
    above.Z1 = 1277.2f;
    above.Z2 = 1585.5f;
    above.XY1 = 70.0f;
    above.XY2 = 199.7f;
    above.type = 0;
    above.edge = true;
    fBadBoxYZ.push_back(above);
  }

  if (fVerbose) {
    for (const BadBox& b : fBadBoxXZ)
      std::cout << "LiveGeometry: BadBoxXZ: X1 : " << b.XY1 << " X2: " << b.XY2 << " Z1: " << b.Z1
                << " Z2: " << b.Z2 << std::endl;
    for (const BadBox& b : fBadBoxYZ)
      std::cout << "LiveGeometry: BadBoxYZ: Y1 : " << b.XY1 << " Y2: " << b.XY2 << " Z1: " << b.Z1
                << " Z2: " << b.Z2 << std::endl;
    for (int d = 0; d < D; ++d)
      for (int p = 0; p < M; ++p)
        std::cout << "LiveGeometry: fDCMs: dib " << d + 1 << " DCM " << p + 1 << " value " << fDCMs[p][d]
                  << std::endl;
    for (int d = 0; d < D; ++d)
      for (int p = 0; p < M; ++p)
        std::cout << "LiveGeometry: fDCMe: dib " << d + 1 << " DCM " << p + 1 << " value " << fDCMe[p][d]
                  << std::endl;
  }
}

int LiveGeometry::NumBadBoxesX()
{
  if (!fSetup) SetupLiveGeo();
  return static_cast<int>(fBadBoxXZ.size());
}

int LiveGeometry::NumBadBoxesY()
{
  if (!fSetup) SetupLiveGeo();
  return static_cast<int>(fBadBoxYZ.size());
}

double LiveGeometry::GetBadBoxCorner(bool view, int coord, int i)
{
  if (!fSetup) SetupLiveGeo();
  if (coord < 1 || coord > 4) return -999;  // the coordinate decides first, whatever the index
  const std::vector<BadBox>& boxes = view ? fBadBoxYZ : fBadBoxXZ;
  if (i < 0 || static_cast<std::size_t>(i) >= boxes.size())
    throw cet::exception("LiveGeometry") << "GetBadBoxCorner: box " << i << " of view " << (view ? "YZ" : "XZ")
                                         << " does not exist (" << boxes.size() << " boxes)\n";
  const BadBox& b = boxes[static_cast<std::size_t>(i)];
  switch (coord) {
  case 1: return b.XY1;
  case 2: return b.XY2;
  case 3: return b.Z1;
  case 4: return b.Z2;
  default: return -999;
  }
}

void LiveGeometry::requireKnownDetector() const
{
  if (art::ServiceHandle<geo::Geometry>()->DetId() == onyxdaq::cnv::kUNKNOWN_DET)
    throw cet::exception("LiveGeometry") << "assertion failed: geom->DetId() != onyxdaq::cnv::kUNKNOWN_DET";
}

double LiveGeometry::zOfDiblock(int k) const
{
  const double zmax = std::max(fEdgeBackYZ, fEdgeBackXZ);
  return zmax * (static_cast<float>(k) / static_cast<float>(fNumDiblocks));
}

void LiveGeometry::SetInstrumentation()
{
  requireKnownDetector();
  if (!fSetup) SetupLiveGeo();
  art::ServiceHandle<onyx::dbi::RunHistoryService> rh;
  const int D = fNumDiblocks;
  bool flag[kMaxDiblocks] = {};
  const int ndb = rh->GetDataType() == onyx::dbi::kDataOnly ? rh->NDiBlocks() : 0;
  if (ndb > 0) {
    for (int i = ndb - 1; i >= 0; --i) {
      const int num = rh->GetDiBlock(i, false).num;
      if (num >= 1 && num <= kMaxDiblocks && rh->IsDiBlockFullyInstrumented(num)) flag[num - 1] = true;
    }
  } else {
    for (int d = 0; d < D; ++d) flag[d] = true;
  }
  for (int d = 0; d < D; ++d) {
    if (flag[d] && fFrontUpstream == -5) fFrontUpstream = d;
    else if (!flag[d] && fFrontUpstream != -5) {
      fBackUpstream = d;
      break;
    }
  }
  if (fBackUpstream == -5 && fFrontUpstream != -5) fBackUpstream = D;
  if (fBackUpstream == -5 && fFrontUpstream == -5) fBackUpstream = fFrontUpstream = 0;
  for (int d = D - 1; d >= 0; --d) {
    if (flag[d] && fBackDownstream == -5) fBackDownstream = d + 1;
    else if (!flag[d] && fBackDownstream != -5) {
      fFrontDownstream = d + 1;
      break;
    }
  }
  if (fFrontDownstream == -5 && fBackDownstream != -5) fFrontDownstream = 0;
  if (fFrontDownstream == -5 && fBackDownstream == -5) fFrontDownstream = fBackDownstream = 0;
  if (fBackDownstream == fBackUpstream && fFrontDownstream == fFrontUpstream) {
    fFrontUpstream = fBackUpstream = 0;
  } else if (fBackUpstream >= fFrontDownstream) {
    std::cout << "Problem in instrumented detector logic; this should never happen. " << fBackUpstream << " "
              << fFrontUpstream << " " << fBackDownstream << " " << fFrontDownstream << std::endl;
    fFrontUpstream = fBackUpstream = fFrontDownstream = fBackDownstream = 0;
  }
}

double LiveGeometry::InstrumentedDetFront()
{
  requireKnownDetector();
  if (fBackDownstream == -5) SetInstrumentation();
  return zOfDiblock(fFrontDownstream);
}

double LiveGeometry::InstrumentedDetBack()
{
  requireKnownDetector();
  if (fBackDownstream == -5) SetInstrumentation();
  return zOfDiblock(fBackDownstream);
}

double LiveGeometry::InstrumentedDetLength()
{
  requireKnownDetector();
  if (fBackDownstream == -5) SetInstrumentation();
  return zOfDiblock(fBackDownstream - fFrontDownstream);
}

int LiveGeometry::InstrumentedDetEnds(double& frontDwnstrm, double& backDwnstrm, double& frontUpstrm,
                                      double& backUpstrm)
{
  requireKnownDetector();
  if (fBackDownstream == -5) SetInstrumentation();
  frontDwnstrm = zOfDiblock(fFrontDownstream);
  backDwnstrm = zOfDiblock(fBackDownstream);
  frontUpstrm = zOfDiblock(fFrontUpstream);
  backUpstrm = zOfDiblock(fBackUpstream);
  if (backDwnstrm > 0 && backUpstrm > 0) return 2;
  if (backDwnstrm > 0 && backUpstrm == 0) return 1;
  return 0;
}

}  // namespace geo

DEFINE_ART_SERVICE(geo::LiveGeometry)
