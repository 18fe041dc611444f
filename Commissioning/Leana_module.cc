// comi::Leana: small clusters of raw hits in commissioning data. The event's good digits are
// sorted in time and cut into windows; one-hit windows fill spectra, windows of 2 to 10 hits
// become cluster records of tree "le", and every window is tried as a muon candidate with the
// robust line fit. Each cluster records the closest earlier stopping muon and muon track of its
// event and, as an accidental-coincidence reference, of an event about "DeltaTnamu" s earlier.
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <utility>
#include <vector>

#include "BadChanList/BadChanList.h"
#include "CMap/CMap.h"
#include "Commissioning/StartupRecords.h"
#include "Geometry/Geometry.h"
#include "GeometryObjects/Geo.h"
#include "RawData/RawDigit.h"
#include "RawData/RawTrigger.h"
#include "TH1D.h"
#include "TH2D.h"
#include "TTree.h"
#include "TrackFit/RLFit.h"
#include "Utilities/TimeSlice.h"
#include "Utilities/func/MathUtil.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace comi {

/// One time window of an event as a muon candidate.
struct MuonCand {
  // Holds kNotMu, kStopMu or kThruMu of Leana. The end points and fT mean something only for the
  // last two, because MuonCandidate leaves them untouched when it rejects a window.
  unsigned char fId = 0;
  float fX1 = 0, fY1 = 0, fZ1 = 0;  // upper end, cm
  float fX2 = 0, fY2 = 0, fZ2 = 0;  // lower end, cm
  double fT = 0;                    // weighted hit time within the event, µs
  double fOnyxT = 0;                // event time T0, µs
};

// The muon candidates live in fMuon, a ring of event slots. analyze fills the slot at fMuIndx1
// while it walks the windows, and AnaNHit searches that slot and the one at fMuIndx2. Only events
// with at least one window take a slot, so front() can be read on both.
class Leana : public art::EDAnalyzer {
public:
  explicit Leana(const fhicl::ParameterSet& p) : art::EDAnalyzer(p) { reconfigure(p); }
  // The histograms and the tree are made through TFileService, which keeps them, so fNt is the one
  // object to delete. It is still null if beginJob never ran.
  ~Leana() override { delete fNt; }
  void reconfigure(const fhicl::ParameterSet& p);
  void beginJob() override;
  void analyze(const art::Event& evt) override;

private:
  void Ana1Hit(unsigned int iwin);
  void AnaNHit(unsigned int iwin);
  void MuonCandidate(unsigned int iwin, unsigned int sz, unsigned int nx, unsigned int ny);
  void FindClosestMuon(unsigned int iwin, double x, double y, double z, double t, double& dend, double& tend,
                       unsigned int& istop, double& dtrk, double& ttrk, unsigned int& iperp, bool assn);
  bool IsPointOnEdge(double x, double y, double z) const;
  void DumpMuon(unsigned int i);
  void DumpMichel(unsigned int imu);
  void DumpMuonTable();

  TH1D* fEventCount = nullptr;
  TH1D* fSliceSz = nullptr;
  TH2D* fSliceSzVsEvent = nullptr;
  TH1D* f1HitADC = nullptr;
  TH1D* f1HitTDC = nullptr;
  TH2D* f1HitADCvsTDC = nullptr;
  TH1D* f2HitDplane = nullptr;
  TH1D* f3HitDplane = nullptr;
  TH1D* f3HitSamePlaneDcell = nullptr;
  TH1D* f3HitDiffPlaneDcell = nullptr;
  LeanaNt* fNt = nullptr;
  TTree* fNtTree = nullptr;
  static constexpr unsigned int MUON_BUFF_SZ = 4096;
  static constexpr unsigned char kNotMu = 0, kStopMu = 1, kThruMu = 2;
  std::vector<art::Ptr<rawdata::RawDigit>> fDigi;
  // Each pair is the first and last index of a window in fDigi, both included. The indices hold
  // only while fDigi keeps its order and length.
  std::vector<std::pair<unsigned, unsigned>> fWin;
  double fT0 = 0;
  unsigned int fMuIndx1 = 0;
  // Slot of the reference event. It starts level with fMuIndx1, then trails it and moves on by at
  // most one slot per event.
  unsigned int fMuIndx2 = 0;
  // One vector per event with one entry per window, so an index into a slot is also a window
  // number of that event.
  std::vector<MuonCand> fMuon[MUON_BUFF_SZ];
  int fDumpMichel = 0;
  double fTimeWindow = 0;
  unsigned int fNhit = 0, fNhitX = 0, fNhitY = 0;
  int fDcellCut = 0, fDplaneCut = 0;
  unsigned int fMuonNhit = 0, fMuonNhitX = 0, fMuonNhitY = 0;
  double fEdgeBuffer = 0;
  double fDeltaTnamu = 0;
  double fBackFaceZ = 810;  // cm; "BackFaceZ" -1 takes the geometry's length
  bool fWarnedNoTrigger = false;
  bool fWarnedRing = false;
};

void Leana::reconfigure(const fhicl::ParameterSet& p)
{
  fTimeWindow = p.get<double>("TimeWindow");
  fNhit = p.get<unsigned int>("Nhit");
  fNhitX = p.get<unsigned int>("NhitX");
  fNhitY = p.get<unsigned int>("NhitY");
  // The two distance cuts are stored as int because AnaNHit compares them with signed cell and
  // plane differences.
  fDcellCut = int(p.get<unsigned int>("DcellCut"));
  fDplaneCut = int(p.get<unsigned int>("DplaneCut"));
  fMuonNhit = p.get<unsigned int>("MuonNhit");
  fMuonNhitX = p.get<unsigned int>("MuonNhitX");
  fMuonNhitY = p.get<unsigned int>("MuonNhitY");
  fEdgeBuffer = p.get<double>("EdgeBuffer");
  fDeltaTnamu = p.get<double>("DeltaTnamu");
  fDumpMichel = p.get<int>("DumpMichel");
  fBackFaceZ = p.get<double>("BackFaceZ", 810);
}

void Leana::beginJob()
{
  art::ServiceHandle<art::TFileService> tfs;
  fEventCount = tfs->make<TH1D>("fEventCount", ";;Events Seen", 1, -0.5, 0.5);
  fSliceSz = tfs->make<TH1D>("fSliceSz", ";N_{hit};N_{slices}", 101, -0.5, 100.5);
  fSliceSzVsEvent = tfs->make<TH2D>("fSliceSzVsEvent", ";Event;N_{hit}", 100, 0, 1000000, 101, -0.5, 100.5);
  f1HitADC = tfs->make<TH1D>("f1HitADC", ";ADC;N_{hit}", 4096, -0.5, 4095.5);
  f1HitTDC = tfs->make<TH1D>("f1HitTDC", ";t [#musec]; N_{hit}", 700, -100, 600);
  f1HitADCvsTDC = tfs->make<TH2D>("f1HitADCvsTDC", ";t [#musec]; ADC", 700, -100, 600, 4096, -0.5, 4095.5);
  f2HitDplane = tfs->make<TH1D>("f2HitDplane", ";#Delta_{plane}", 51, -0.5, 50.5);
  f3HitDplane = tfs->make<TH1D>("f3HitDplane", ";#Delta_{plane}", 51, -0.5, 50.5);
  f3HitSamePlaneDcell = tfs->make<TH1D>("f3HitSamePlaneDcell", ";#Delta_{cell}", 51, -0.5, 50.5);
  f3HitDiffPlaneDcell = tfs->make<TH1D>("f3HitDiffPlaneDcell", ";#Delta_{cell}", 51, -0.5, 50.5);
  fNt = new LeanaNt;
  fNtTree = tfs->make<TTree>("le", "Leana Analysis Tree");
  // The branch takes the address of the fNt pointer, so the object must exist before this call and
  // stay alive while the tree is filled.
  fNtTree->Branch("fLeanaNt", "comi::LeanaNt", &fNt, 1600, 99);
}

void Leana::analyze(const art::Event& evt)
{
  fNt->run = int(evt.run());
  fNt->subrun = int(evt.subRun());
  fNt->evt = int(evt.event());
  const auto triggers = evt.getValidHandle<std::vector<rawdata::RawTrigger>>("daq");
  if (triggers->empty()) {
    // Without a trigger the event has no time: its windows could not be placed in the ring.
    if (!fWarnedNoTrigger)
      mf::LogWarning("Leana") << "Event " << evt.id() << " has no raw trigger under \"daq\": skipped "
                              << "(warned once per job)";
    fWarnedNoTrigger = true;
    return;
  }
  // TDC values count 64 per µs, so a T0 of 6400 counts becomes 100 µs.
  fT0 = double((*triggers)[0].TDCT0()) / 64.0;
  const auto digits = evt.getValidHandle<std::vector<rawdata::RawDigit>>("daq");
  fDigi.clear();
  for (std::size_t i = 0; i < digits->size(); ++i) fDigi.emplace_back(digits, i);
  art::ServiceHandle<chaninfo::BadChanList> badChans;
  // The bad channel list is applied before sorting and slicing because fWin stores positions in
  // fDigi, which a later removal would shift.
  badChans->Apply(fDigi);
  if (fDigi.empty()) return;

  fEventCount->Fill(0);
  fWin.clear();
  util::TimeSort(fDigi);
  // The window length is passed in whole TDC counts: 0.5 µs gives 32. Rounding first keeps a
  // product such as 31.999999 from being cut to 31 by the int conversion.
  util::TimeSlice(fDigi, int(std::nearbyint(64 * fTimeWindow)), fNhit, fNhitX, fNhitY, fWin);
  if (fWin.empty()) return;

  std::vector<MuonCand>& slot = fMuon[fMuIndx1];
  // Overwrites what the slot held from the ring's previous lap and gives each window the entry
  // that MuonCandidate later addresses with iwin.
  slot.assign(fWin.size(), MuonCand{});
  for (MuonCand& m : slot) {
    m.fId = kNotMu;
    // T0 goes into every entry, muon or not, since the gap below is read from the front entry of a
    // slot whatever that window turned out to be.
    m.fOnyxT = fT0;
    m.fT = 0;
  }
  for (unsigned iwin = 0; iwin < fWin.size(); ++iwin) {
    // Both ends belong to the window, hence the + 1: first 4 and last 6 are 3 hits.
    const unsigned sz = fWin[iwin].second - fWin[iwin].first + 1;
    unsigned nx, ny;
    util::CountXY(fDigi, fWin[iwin].first, fWin[iwin].second, nx, ny);
    fNt->iwin = int(iwin);
    // These counts cover the whole window; AnaNHit replaces them with the hits that survive its
    // distance cuts.
    fNt->nx = int(nx);
    fNt->ny = int(ny);
    fSliceSz->Fill(sz);
    fSliceSzVsEvent->Fill(evt.event(), sz);
    if (sz == 1) Ana1Hit(iwin);
    // AnaNHit has to run before MuonCandidate: the window's own entry is then still kNotMu, so a
    // cluster cannot be matched with itself.
    if (sz >= 2 && sz <= 10) AnaNHit(iwin);
    MuonCandidate(iwin, sz, nx, ny);
  }

  // The times are in µs, so the gap is in seconds. With DeltaTnamu at 1, T0 values of 2.5e6 and
  // 4e6 give 1.5 and move the reference on by one slot; a smaller gap leaves it in place, which
  // lets the delay build up.
  const double gap = std::abs(fMuon[fMuIndx2].front().fOnyxT - fMuon[fMuIndx1].front().fOnyxT) / 1e6;
  fMuIndx1 = (fMuIndx1 + 1) % MUON_BUFF_SZ;
  if (gap > fDeltaTnamu) fMuIndx2 = (fMuIndx2 + 1) % MUON_BUFF_SZ;
  else if (fMuIndx1 == fMuIndx2) {
    // The current slot came round to the reference: the next event would overwrite it.
    if (!fWarnedRing)
      mf::LogWarning("Leana") << "more than " << MUON_BUFF_SZ << " events within DeltaTnamu = " << fDeltaTnamu
                              << " s: the reference event is advanced (warned once per job)";
    fWarnedRing = true;
    fMuIndx2 = (fMuIndx2 + 1) % MUON_BUFF_SZ;
  }
}

void Leana::Ana1Hit(unsigned int iwin)
{
  const rawdata::RawDigit& d = *fDigi[fWin[iwin].first];
  const double t = d.TDC() / 64.0, q = d.ADC();
  f1HitADC->Fill(q);
  f1HitTDC->Fill(t);
  f1HitADCvsTDC->Fill(t, q);
}

// Drops hits that lie far from the others, averages the rest into one position and time, looks up
// the muons and fills one tree entry. Nothing is written unless both views keep a hit.
void Leana::AnaNHit(unsigned int iwin)
{
  art::ServiceHandle<cmap::CMap> cmap;
  art::ServiceHandle<geo::Geometry> geom;
  const unsigned i1 = fWin[iwin].first, i2 = fWin[iwin].second;
  struct Hit {
    int plane, cell;
    geo::View_t view;
  };
  std::vector<Hit> hits;
  for (unsigned i = i1; i <= i2; ++i) {
    const int p = cmap->GetPlane(fDigi[i].get()), c = cmap->GetCell(fDigi[i].get());
    // hits runs parallel to fDigi from i1 on, so hits[i] belongs to digit i1 + i.
    hits.push_back({p, c, geom->Plane(p)->View()});
  }

  // The limits start inverted so that the first kept hit sets both. Index 0 is the X view, index 1
  // the other.
  int nx = 0, ny = 0, cellLo[2] = {999999, 999999}, cellHi[2] = {-999999, -999999};
  int planeLo[2] = {999999, 999999}, planeHi[2] = {-999999, -999999};
  double xsum = 0, ysum = 0, zsum = 0, tsum = 0, qx = 0, qy = 0;
  for (std::size_t i = 0; i < hits.size(); ++i) {
    int dcell = 999999, dplane = 999999;
    for (std::size_t j = 0; j < hits.size(); ++j) {
      if (j == i) continue;
      // Cell numbers are compared only within one view, plane numbers across both. The two minima
      // may come from different neighbours, and a hit that is itself dropped still counts as a
      // neighbour.
      if (hits[j].view == hits[i].view) dcell = std::min(dcell, std::abs(hits[j].cell - hits[i].cell));
      dplane = std::min(dplane, std::abs(hits[j].plane - hits[i].plane));
    }
    // A hit alone in its view has no cell neighbour; zero lets it pass the cell cut, so the plane
    // distance decides.
    if (dcell == 999999) dcell = 0;
    if (dplane == 999999) dplane = 0;
    // With DplaneCut at 5, hits in planes 10, 11 and 40 have distances 1, 1 and 29, and the last
    // is dropped.
    if (dcell > fDcellCut || dplane > fDplaneCut) continue;

    geo::View_t view;
    double pos[3];
    geom->CellInfo(hits[i].plane, hits[i].cell, &view, pos, nullptr);
    const rawdata::RawDigit& d = *fDigi[i1 + i];
    const int v = view == geo::kX ? 0 : 1;
    if (v == 0) {
      ++nx;
      xsum += pos[0];
      qx += d.ADC();
    }
    else {
      ++ny;
      ysum += pos[1];
      qy += d.ADC();
    }
    cellLo[v] = std::min(cellLo[v], hits[i].cell);
    cellHi[v] = std::max(cellHi[v], hits[i].cell);
    planeLo[v] = std::min(planeLo[v], hits[i].plane);
    planeHi[v] = std::max(planeHi[v], hits[i].plane);
    zsum += pos[2];
    tsum += d.TDC() / 64.0;
  }
  // The means below divide by nx and by ny, as x comes from X hits alone and y from the others.
  if (!(nx > 0 && ny > 0)) return;

  LeanaNt& nt = *fNt;
  nt.iwin = int(iwin);
  nt.nx = nx;
  nt.ny = ny;
  nt.x = float(xsum / nx);
  nt.y = float(ysum / ny);
  nt.z = float(zsum / (nx + ny));
  nt.t = float(tsum / (nx + ny));
  nt.qx = float(qx);
  nt.qy = float(qy);
  nt.dcellx = cellHi[0] - cellLo[0];
  nt.dcelly = cellHi[1] - cellLo[1];
  nt.dplanex = planeHi[0] - planeLo[0];
  nt.dplaney = planeHi[1] - planeLo[1];
  // Hits per position of the box that encloses them: 3 X hits in planes 10 to 12 and cells 50 to
  // 51 give 3 / (3 * 2) = 0.5.
  nt.compx = float(nx) / float((nt.dplanex + 1) * (nt.dcellx + 1));
  nt.compy = float(ny) / float((nt.dplaney + 1) * (nt.dcelly + 1));

  double dend, tend, dtrk, ttrk;
  unsigned istop, iperp;
  FindClosestMuon(iwin, nt.x, nt.y, nt.z, nt.t, dend, tend, istop, dtrk, ttrk, iperp, true);
  nt.dstop = float(dend);
  nt.tstop = float(tend);
  nt.dperp = float(dtrk);
  nt.tperp = float(ttrk);
  unsigned istopna, iperpna;
  // Both times count from the start of their own event, so the cluster is compared as if the two
  // events lay on top of each other. The output variables are reused, so the first results must
  // already be in nt.
  FindClosestMuon(iwin, nt.x, nt.y, nt.z, nt.t, dend, tend, istopna, dtrk, ttrk, iperpna, false);
  nt.dstopna = float(dend);
  nt.tstopna = float(tend);
  nt.dperpna = float(dtrk);
  nt.tperpna = float(ttrk);
  fNtTree->Fill();

  if (fDumpMichel == 1) {
    const int n = nx + ny;
    // Each view must hold more than a quarter of the hits: one X and three Y hits fail because 4 <
    // 4 is false, one and two pass. The limit on dstop also ensures that a stopping muon was found
    // and istop is a real index.
    if (nt.dplanex < n && nt.dplaney < n && nt.dcellx < n && nt.dcelly < n && n < 4 * nx && n < 4 * ny &&
        nt.dstop <= 30 && nt.tstop <= 10)
      DumpMichel(istop);
  }
}

void Leana::MuonCandidate(unsigned int iwin, unsigned int sz, unsigned int nx, unsigned int ny)
{
  MuonCand& m = fMuon[fMuIndx1][iwin];
  if (sz < fMuonNhit || nx < fMuonNhitX || ny < fMuonNhitY) {
    m.fId = kNotMu;
    return;
  }
  trk::RLFit fit(fDigi, fWin[iwin].first, fWin[iwin].second);
  fit.Fit();
  // Has to precede the edge tests, which take end 1 as the entry point and end 2 as the place
  // where the track leaves or stops.
  fit.AssumeDownGoing();
  if (!IsPointOnEdge(fit.fX1, fit.fY1, fit.fZ1)) {
    m.fId = kNotMu;
    return;
  }
  m.fX1 = float(fit.fX1);
  m.fY1 = float(fit.fY1);
  m.fZ1 = float(fit.fZ1);
  m.fX2 = float(fit.fX2);
  m.fY2 = float(fit.fY2);
  m.fZ2 = float(fit.fZ2);
  m.fId = IsPointOnEdge(fit.fX2, fit.fY2, fit.fZ2) ? kThruMu : kStopMu;
  double sumwt = 0, sumw = 0;
  for (std::size_t i = 0; i < fit.fXhit.size(); ++i) {
    sumwt += fit.fWx[i] * fit.fXhit[i]->TDC() / 64.0;
    sumw += fit.fWx[i];
  }
  for (std::size_t i = 0; i < fit.fYhit.size(); ++i) {
    sumwt += fit.fWy[i] * fit.fYhit[i]->TDC() / 64.0;
    sumw += fit.fWy[i];
  }
  // Hits of both views share one mean with the fit's weights: 10 µs at weight 3 and 14 µs at
  // weight 1 give 11 µs.
  m.fT = sumwt / sumw;
}

void Leana::FindClosestMuon(unsigned int, double x, double y, double z, double t, double& dend, double& tend,
                            unsigned int& istop, double& dtrk, double& ttrk, unsigned int& iperp, bool assn)
{
  const std::vector<MuonCand>& slot = fMuon[assn ? fMuIndx1 : fMuIndx2];
  // These values remain when no muon qualifies. DumpMuon reports an index beyond the slot as not
  // valid.
  dend = tend = dtrk = ttrk = 9e99;
  istop = iperp = 999999;
  const double point[3] = {x, y, z};
  for (unsigned i = 0; i < slot.size(); ++i) {
    const MuonCand& m = slot[i];
    // Only strictly earlier muons count. The negated comparison also skips a candidate whose time
    // is NaN.
    if (m.fId == kNotMu || !(m.fT < t)) continue;
    const double lower[3] = {m.fX2, m.fY2, m.fZ2}, upper[3] = {m.fX1, m.fY1, m.fZ1};
    const double toLower = util::pythag(x - lower[0], y - lower[1], z - lower[2]);
    // Through-going muons are left out here but still compete for the track distance, so istop and
    // iperp may name different muons.
    if (m.fId == kStopMu && toLower < dend) {
      dend = toLower;
      tend = t - m.fT;
      istop = i;
    }
    const double dir[3] = {lower[0] - upper[0], lower[1] - upper[1], lower[2] - upper[2]};
    double closest[3];
    double d = geo::ClosestApproach(point, upper, dir, closest);
    // The approach is computed along the endless line, so it is limited to the track by height:
    // with ends at y 700 and 100, a closest point at y 50 is replaced by the lower end. This
    // relies on end 1 being the upper one.
    if (closest[1] < lower[1]) d = toLower;
    else if (closest[1] > upper[1]) d = util::pythag(x - upper[0], y - upper[1], z - upper[2]);
    if (d < dtrk) {
      dtrk = d;
      ttrk = t - m.fT;
      iperp = i;
    }
  }
}

bool Leana::IsPointOnEdge(double x, double y, double z) const
{
  art::ServiceHandle<geo::Geometry> geom;
  // With the back face at 810 and EdgeBuffer at 50, points beyond z = 760 count as on the edge.
  const double back = fBackFaceZ < 0 ? geom->DetLength() : fBackFaceZ;
  return y > geom->DetHalfHeight() - fEdgeBuffer || std::abs(x) > geom->DetHalfWidth() - fEdgeBuffer ||
         z < fEdgeBuffer || z > back - fEdgeBuffer;
}

void Leana::DumpMuon(unsigned int i)
{
  // Reads the current slot, so the index must come from a search with assn true, made before
  // analyze advances fMuIndx1.
  const std::vector<MuonCand>& slot = fMuon[fMuIndx1];
  std::cout << "[" << i << "] ";
  if (i < slot.size()) {
    const MuonCand& m = slot[i];
    std::cout << (m.fId == kNotMu ? "  not-mu " : m.fId == kStopMu ? " stop-mu " : " thru-mu ") << " (x1,y1,z1)=("
              << m.fX1 << "," << m.fY1 << "," << m.fZ1 << ") "
              << " (x2,y2,z2)=(" << m.fX2 << "," << m.fY2 << "," << m.fZ2 << ") "
              << " L=" << util::pythag(m.fX2 - m.fX1, m.fY2 - m.fY1, m.fZ2 - m.fZ1) << " t=" << m.fT;
  }
  else {
    std::cout << " not valid muon";
  }
  std::cout << std::endl;
}

// Prints the cluster from fNt, so AnaNHit must have stored its position and muon distances first.
void Leana::DumpMichel(unsigned int imu)
{
  std::cout << "||" << "===================================" << "===================================" << std::endl;
  std::cout << fNt->run << "/" << fNt->subrun << "/" << fNt->evt << " Michel Candidate" << std::endl;
  std::cout << "(nx,ny)=(" << fNt->nx << "," << fNt->ny << ") "
            << "(x,y,z,t)=" << fNt->x << "," << fNt->y << "," << fNt->z << "," << fNt->t << ") "
            << " (dstop,tstop)=(" << fNt->dstop << "," << fNt->tstop << ")" << std::endl;
  DumpMuon(imu);
}

void Leana::DumpMuonTable()
{
  std::cout << "*= indx1=" << fMuIndx1 << " has " << fMuon[fMuIndx1].size() << " entries\n";
  for (unsigned i = 0; i < fMuon[fMuIndx1].size(); ++i) DumpMuon(i);
  std::cout << "   indx2=" << fMuIndx2 << " has " << fMuon[fMuIndx2].size() << " entries\n";
  if (!fMuon[fMuIndx2].empty())
    std::cout << "   " << fMuon[fMuIndx2].front().fOnyxT << "\t" << fMuon[fMuIndx2].front().fT << std::endl;
}

}  // namespace comi

DEFINE_ART_MODULE(comi::Leana)
