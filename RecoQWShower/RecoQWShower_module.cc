// The shower builder: one shower record per usable three-dimensional prong of every slice,
// associated with its slice and with its prong. Reference data (dE/dx library, networks) are
// loaded once per job at the first begin-run.
#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CalibrationUtil/GetXYZD.h"
#include "Calibrator/Calibrator.h"
#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/FilterList.h"
#include "RecoBase/Prong.h"
#include "RecoBase/Vertex.h"
#include "RecoQWShower/QWShower.h"
#include "RecoQWShower/func/ShowerClassify.h"
#include "RecoQWShower/func/ShowerEnergy.h"
#include "RecoQWShower/func/ShowerGeometry.h"
#include "RecoQWShower/func/ShowerLibrary.h"
#include "Utilities/AssociationUtil.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Principal/Run.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/Assns.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "canvas/Utilities/InputTag.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace qwshower {

class RecoQWShower : public art::EDProducer {
public:
  explicit RecoQWShower(const fhicl::ParameterSet& pset);
  void reconfigure(const fhicl::ParameterSet& pset);
  void beginRun(art::Run& run) override;
  void produce(art::Event& evt) override;
  void endJob() override;
  /// False when a prong of the event's collection under "TrackDir" spans more than 200 planes;
  /// a selection for callers, not part of the event processing.
  bool PreSel(const art::Event& evt) const;
  /// The showers left out of the slices built; none are ever left out, so this is empty.
  std::vector<QWShower> ExclShowers(const art::Event& evt) const;

private:
  // Per-prong working state of one slice (index k: position among the slice's 3-D prongs).
  struct WorkingProng {
    bool bad = false;
    rb::Prong shower;  // the shower's cells
    rb::Prong xOwn, yOwn;  // the prong's own cells of each view
    TVector3 start, end, dir;
    unsigned int startPlane = 0, stopPlane = 0;
    bool backTag = false;
    double gap = 0;
    std::vector<PCluster> showerPlanes, trackPlanes;
    double vtxGeV = 0, vtxCenterGeV = 0, trkGeV = 0;
    int nCellToEdge = 9999, closestEdge = -1;
    double edgeGeV[5] = {};  // within 20, 15, 10, 5 and 2 cells or planes of an edge
  };
  // Energy shares of one slice: per counted cell, one entry per 3-D prong.
  using ShareMap = std::map<geo::OfflineChan, std::vector<double>>;

  const geo::GeometryBase& Geom() const { return *art::ServiceHandle<geo::Geometry>(); }
  /// Fibre distance from the point at w along the cell to its readout.
  double ReadDist(const rb::CellHit& c, double w) const;
  /// Energy of an uncalibrated hit from its ADC, or 0 without "UseUncalib".
  double UncalibratedGeV(const rb::CellHit& c, double readDist) const;
  /// The cell's energy as prong k sees it (calibrated at the prong's position along the cell).
  /// `serviceOnly` always takes the calibration-service path, whatever "CorAbsCell" says;
  /// `dataCorrected` false leaves out the data/simulation factor.
  double ProngCellGeV(const rb::CellHit& c, const rb::Prong& prong, bool serviceOnly = false,
                      bool dataCorrected = true) const;
  /// The cell's energy at the slice-wide position along its cell.
  double SliceCellGeV(const rb::CellHit& c, double w) const;
  /// Σ of prong k's shares over the cells.
  static double Deposit(const rb::Cluster& cells, const ShareMap& shares, unsigned int k);
  /// Share-weighted mean distance of the cells from the record's axis (the plain sum when the
  /// shares add up to 0.001 GeV or less).
  double Radius(const rb::Cluster& cells, const QWShower& rec, const ShareMap& shares, unsigned int k) const;
  /// ADC-weighted centroid: x from the kX hits, y from the kY hits, z from all.
  TVector3 Centroid(const rb::Cluster& cells) const;
  /// Share-weighted central cell of a shower plane; 9999 for a plane without energy.
  unsigned int CoreCell(const PCluster& plane, const ShareMap& shares, unsigned int k) const;
  /// Distance of the first vertex from the line through the core's first and last points;
  /// 9999 without a vertex or when the core misses a coordinate.
  double CoreVertexDoca(const WorkingProng& w, const std::vector<TVector3>& vertices, const ShareMap& shares,
                        unsigned int k) const;
  /// dE/dx of transverse band t (cells t..t+1 away from each plane's central cell, scaled by
  /// the axis angle) over the shower; −1 when no plane reaches the band.
  double CellTransDedx(const WorkingProng& w, const QWShower& rec, const ShareMap& shares, unsigned int k,
                       unsigned int t) const;
  /// Node map of the record (cells of consecutive planes of the two views paired), its principal
  /// transverse moments and their asymmetry.
  void FillNodes(const WorkingProng& w, QWShower& rec, const ShareMap& shares, unsigned int k) const;
  /// Nearest distances of the axis at `plane` to the configured x, y and z edges.
  TVector3 PlaneDistToEdge(unsigned int plane, const QWShower& rec) const;
  /// Plane index from `s` where `run` consecutive planes of dE/dx ≥ 5e-4 begin; `s` if none.
  static unsigned int ContStartPlane(const std::vector<double>& planeDedx, unsigned int s, int run);
  /// Plane of a vertex: the cell at the point or at three shifted points; else the slice's lowest.
  unsigned int VertexPlane(const TVector3& v, const rb::Cluster& slice) const;
  /// Energy-concentration statistics of the slice: the largest energy fractions in 2, 4 and 6
  /// consecutive planes, the first 20 planes' fraction, road fractions about each plane's mean
  /// position and the isolation energies (computed once per slice).
  std::array<double, 9> SliceRVP(const rb::Cluster& slice, double wx, double wy) const;
  /// Path of the shower through one plane: the cell depth along the axis.
  double PlanePath(unsigned int plane, const QWShower& rec, std::size_t nPlanes) const;
  void Orient(const rb::Prong& prong, const std::vector<TVector3>& vertices, WorkingProng& w) const;
  void FillPlanes(WorkingProng& w, const std::map<geo::OfflineChan, std::vector<unsigned int>>& owners,
                  unsigned int k) const;
  void RecoSlice(art::Event& evt, const art::Handle<std::vector<rb::Cluster>>& slices, unsigned int ic,
                 const std::vector<art::Ptr<rb::Prong>>& track, const std::vector<art::Ptr<rb::Vertex>>& vertices,
                 std::vector<QWShower>& out, art::Assns<QWShower, rb::Cluster>& toSlice,
                 art::Assns<QWShower, rb::Prong>& toProng);

  // Configuration.
  std::string fLibPath, pSliceDir, pVertexLabel, pTrackDir, pInstLabel;
  double pCellHitPHThresh = 0;
  int pPIDHist = 0, pRecoANN = 0;
  bool pRecoPID = false, pRecoRVP = false, pRecoNode = false, pRecoPlaneR = false, pRecoInvLL = false,
       pRecluster = false, pRecoVtx = false, pVtxFit = false, pBadChannel = false, pCorAbsCell = false,
       pCorPigtail = false, pCorDataCell = false, pCorDataDedx = false, pUseUncalib = false;
  int pEdgeId[3][4] = {};      // x, y, z edge numbers
  double pEdge[3][4] = {};     // x, y, z edge coordinates

  // Reference data and job state.
  ShowerLibrary fLibrary;
  int fDetid = 0;
  bool fLoaded = false;
  bool isrealdata = false;
  bool fWarnedInvalid = false;
  std::vector<QWShower> fExcludeShowerCol;  // never filled
  // Work counts for the job summary: slices built, their (cell, prong) pairs, calibrations.
  std::size_t fNSlicesBuilt = 0, fNCellProngPairs = 0;
  mutable std::size_t fNCalibrations = 0;
};

RecoQWShower::RecoQWShower(const fhicl::ParameterSet& pset) : art::EDProducer(pset)
{
  pSliceDir = pset.get<std::string>("SliceDir");
  pTrackDir = pset.get<std::string>("TrackDir");
  reconfigure(pset);
  produces<std::vector<QWShower>>();
  produces<art::Assns<QWShower, rb::Cluster>>();
  produces<art::Assns<QWShower, rb::Prong>>();
}

void RecoQWShower::reconfigure(const fhicl::ParameterSet& p)
{
  fLibPath = p.get<std::string>("LibraryPath");
  pSliceDir = p.get<std::string>("SliceDir");
  pVertexLabel = p.get<std::string>("VertexLabel");
  pTrackDir = p.get<std::string>("TrackDir");
  pInstLabel = p.get<std::string>("InstLabel");
  pCellHitPHThresh = p.get<double>("CellHitPHThresh");
  pPIDHist = p.get<int>("PIDHist");
  pRecoANN = p.get<int>("RecoANN");
  pRecoPID = p.get<bool>("RecoPID");
  pRecoRVP = p.get<bool>("RecoRVP");
  pRecoNode = p.get<bool>("RecoNode");
  pRecoPlaneR = p.get<bool>("RecoPlaneR");
  pRecoInvLL = p.get<bool>("RecoInvLL");
  pRecluster = p.get<bool>("Recluster");
  pRecoVtx = p.get<bool>("RecoVtx");
  pVtxFit = p.get<bool>("VtxFit");
  pBadChannel = p.get<bool>("BadChannel");
  pCorAbsCell = p.get<bool>("CorAbsCell");
  pCorPigtail = p.get<bool>("CorPigtail");
  pCorDataCell = p.get<bool>("CorDataCell");
  pCorDataDedx = p.get<bool>("CorDataDedx");
  pUseUncalib = p.get<bool>("UseUncalib");
  const char axes[3] = {'X', 'Y', 'Z'};
  for (int a = 0; a < 3; ++a)
    for (int i = 0; i < 4; ++i) {
      const std::string n = std::string(1, axes[a]) + "Edge";
      pEdgeId[a][i] = p.get<int>(n + "Id" + std::to_string(i + 1));
      pEdge[a][i] = p.get<double>(n + std::to_string(i + 1));
    }
}

void RecoQWShower::beginRun(art::Run&)
{
  if (fLoaded) return;
  fDetid = static_cast<int>(Geom().DetId());
  if (pRecoPID) fLibrary.LoadDedxHistograms(fDetid, fLibPath);
  fLibrary.LoadTreeWeights(fDetid, fLibPath);
  fLoaded = true;
}

double RecoQWShower::ReadDist(const rb::CellHit& c, double w) const
{
  double xyzd[4];
  calib::GetXYZD(Geom(), c.PlaneCellPair(), w, xyzd);
  return xyzd[3];
}

double RecoQWShower::UncalibratedGeV(const rb::CellHit& c, double readDist) const
{
  return pUseUncalib ? c.ADC() / CellADCToGeV(readDist, c.View()) : 0.0;
}

double RecoQWShower::ProngCellGeV(const rb::CellHit& c, const rb::Prong& prong, bool serviceOnly,
                                  bool dataCorrected) const
{
  const double w1 = prong.W(&c);
  const double readDist = ReadDist(c, w1);
  double e = 0;
  if (serviceOnly || fDetid != 2 || !pCorAbsCell) {
    double w = w1;
    if (!isrealdata && pCorPigtail) w -= Geom().GetPigtail(Geom().Plane(c.Plane())->Cell(c.Cell())->Id()) - 92.6624;
    ++fNCalibrations;
    const rb::RecoHit rhit = art::ServiceHandle<calib::Calibrator>()->MakeRecoHit(c, w);
    e = rhit.IsCalibrated() ? rhit.GeV() : UncalibratedGeV(c, readDist);
  }
  else
    e = c.ADC() / CellADCToGeV(readDist, c.View());
  const double ecor = (dataCorrected && isrealdata && pCorDataCell) ? CellEDataMC(e, readDist, c.View()) : 1.0;
  return e / ecor;
}

double RecoQWShower::SliceCellGeV(const rb::CellHit& c, double w) const
{
  ++fNCalibrations;
  const rb::RecoHit rhit = art::ServiceHandle<calib::Calibrator>()->MakeRecoHit(c, w);
  const double e = rhit.IsCalibrated() ? rhit.GeV() : UncalibratedGeV(c, ReadDist(c, w));
  const geo::CellGeo& cell = *Geom().Plane(c.Plane())->Cell(c.Cell());
  const double distToElec = cell.HalfL() + Geom().GetPigtail(cell.Id()) - w;
  const double ecor = (isrealdata && pCorDataCell) ? CellEDataMC(e, distToElec, c.View()) : 1.0;
  return e / ecor;
}

double RecoQWShower::Deposit(const rb::Cluster& cells, const ShareMap& shares, unsigned int k)
{
  double sum = 0;
  for (unsigned int i = 0; i < cells.NCell(); ++i) {
    const auto c = cells.Cell(i);
    const auto it = shares.find(geo::OfflineChan(c->Plane(), c->Cell()));
    if (it != shares.end() && k < it->second.size()) sum += it->second[k];
  }
  return sum;
}

double RecoQWShower::Radius(const rb::Cluster& cells, const QWShower& rec, const ShareMap& shares,
                            unsigned int k) const
{
  const TVector3 start = rec.Start(), stop = GetShwStop(rec);
  double r = 0, e = 0;
  for (unsigned int i = 0; i < cells.NCell(); ++i) {
    const auto c = cells.Cell(i);
    const auto it = shares.find(geo::OfflineChan(c->Plane(), c->Cell()));
    if (it == shares.end() || k >= it->second.size()) continue;
    r += it->second[k] * GetCellDistToTrk(Geom(), c->Plane(), c->Cell(), start, stop);
    e += it->second[k];
  }
  return e > 0.001 ? r / e : r;
}

TVector3 RecoQWShower::Centroid(const rb::Cluster& cells) const { return GetCentroid(Geom(), cells); }

unsigned int RecoQWShower::CoreCell(const PCluster& plane, const ShareMap& shares, unsigned int k) const
{
  double s = 0, e = 0;
  for (unsigned int i = 0; i < plane.NCell(); ++i) {
    const auto c = plane.Cell(i);
    const auto it = shares.find(geo::OfflineChan(c->Plane(), c->Cell()));
    if (it == shares.end() || k >= it->second.size()) continue;
    s += it->second[k] * (c->Cell() + 0.5);
    e += it->second[k];
  }
  if (e < 1e-5) return 9999;
  const int n = int(Geom().Plane(plane.Plane())->Ncells());
  return unsigned(std::clamp(int(s / e), 0, n - 1));
}

double RecoQWShower::CoreVertexDoca(const WorkingProng& w, const std::vector<TVector3>& vertices,
                                    const ShareMap& shares, unsigned int k) const
{
  const geo::GeometryBase& geom = Geom();
  // Walks the planes in the given order, taking z from the first plane with a core cell and x
  // (y) from the first such plane of the x (y) view.
  auto corePoint = [&](bool forward) {
    TVector3 p(-9999, -9999, -9999);
    bool hx = false, hy = false, hz = false;
    const std::size_t n = w.showerPlanes.size();
    for (std::size_t i = 0; i < n && !(hx && hy && hz); ++i) {
      const PCluster& pc = w.showerPlanes[forward ? i : n - 1 - i];
      const unsigned int cell = CoreCell(pc, shares, k);
      if (cell == 9999) continue;
      double c[3];
      geom.Plane(pc.Plane())->Cell(cell)->GetCenter(c);
      if (!hz) p.SetZ(c[2]), hz = true;
      if (!hx && geom.Plane(pc.Plane())->View() == geo::kX) p.SetX(c[0]), hx = true;
      if (!hy && geom.Plane(pc.Plane())->View() == geo::kY) p.SetY(c[1]), hy = true;
    }
    return p;
  };
  const TVector3 a = corePoint(true), b = corePoint(false);
  if (vertices.empty() || a.X() < -9000 || a.Y() < -9000 || a.Z() < -9000 || b.X() < -9000 || b.Y() < -9000 ||
      b.Z() < -9000)
    return 9999;
  return GetPointDoca(vertices.front(), a, b);
}

double RecoQWShower::CellTransDedx(const WorkingProng& w, const QWShower& rec, const ShareMap& shares,
                                   unsigned int k, unsigned int t) const
{
  auto e = [&](unsigned int plane, int cell) {
    const auto it = shares.find(geo::OfflineChan(plane, cell));
    return (it != shares.end() && k < it->second.size()) ? it->second[k] : 0.0;
  };
  const double dz = std::abs(rec.Dir().Z());
  const double c = dz > 1e-6 ? dz : 1.0;
  double ep = 0, totpath = 0;
  for (const PCluster& pc : w.showerPlanes) {
    const unsigned int plane = pc.Plane();
    double s = 0, sum = 0;
    for (unsigned int i = 0; i < pc.NCell(); ++i) {
      const auto cell = pc.Cell(i);
      const double share = e(plane, cell->Cell());
      s += share * (cell->Cell() + 0.5);
      sum += share;
    }
    if (sum < 1e-5) continue;
    const double a = s / sum;
    int cid = int(a);
    const double wm = a - cid, wp = 1 - wm;
    const int ncells = int(Geom().Plane(plane)->Ncells());
    cid = std::clamp(cid, 0, ncells - 1);
    const double path = PlanePath(plane, rec, w.showerPlanes.size());
    const double dph = (t + 1) / c + wm, dpl = t / c + wm;
    const int fh = int(dph), fl = int(dpl);
    if (fh + cid < ncells) {
      double u = e(plane, fh + cid) * (dph - fh) + e(plane, fl + cid) * (fl + 1 - dpl);
      for (int j = fh - 1; j >= fl + 1; --j) u += e(plane, cid + j);
      ep += u;
      totpath += path;
    }
    const double dmh = (t + 1) / c + wp, dml = t / c + wp;
    const int gh = int(dmh), gl = int(dml);
    if (cid - gh >= 0) {
      double u = e(plane, cid - gh) * (dmh - gh) + e(plane, cid - gl) * (gl + 1 - dml);
      for (int j = gh - 1; j >= gl + 1; --j) u += e(plane, cid - j);
      ep += u;
      totpath += path;
    }
  }
  double dedx = totpath > 1e-5 ? ep / (totpath / 2) : -1.0;
  if (dedx != -1.0 && isrealdata && pCorDataDedx && dedx > 0) dedx /= 0.748502994011976;
  return dedx;
}

void RecoQWShower::FillNodes(const WorkingProng& w, QWShower& rec, const ShareMap& shares, unsigned int k) const
{
  if (!pRecoNode || !(rec.TotalLength() < 600)) {
    rec.SetNodes({}, {}, {}, {});
    rec.SetIxyz(TVector3(0, 0, 0));
    rec.SetAsym(0);
    return;
  }
  const geo::GeometryBase& geom = Geom();
  auto e = [&](const rb::CellHit& c) {
    const auto it = shares.find(geo::OfflineChan(c.Plane(), c.Cell()));
    return (it != shares.end() && k < it->second.size()) ? it->second[k] : 0.0;
  };
  std::vector<TVector3> pos;
  std::vector<double> energy;
  std::vector<geo::OfflineChan> xid, yid;
  double i11 = 0, i12 = 0, i21 = 0, i22 = 0;
  for (std::size_t q = 0; q + 1 < w.showerPlanes.size(); ++q) {
    const PCluster& p1 = w.showerPlanes[q];
    const PCluster& p2 = w.showerPlanes[q + 1];
    const unsigned int plane1 = p1.Plane(), plane2 = p2.Plane();
    const geo::View_t v1 = geom.Plane(plane1)->View(), v2 = geom.Plane(plane2)->View();
    if (p1.NCell() == 0 || p2.NCell() == 0 || v1 == v2) continue;
    const TVector3 core = GetTrkPlanePos(geom, plane1, rec);
    const double depth = (rec.Start() - core).Mag();
    for (unsigned int i = 0; i < p1.NCell(); ++i)
      for (unsigned int j = 0; j < p2.NCell(); ++j) {
        const rb::CellHit& c1 = *p1.Cell(i);
        const rb::CellHit& c2 = *p2.Cell(j);
        const TVector3 node = GetCellNodePos(geom, plane1, c1.Cell(), plane2, c2.Cell());
        TVector3 at = node - core;
        at.SetZ(depth);
        const double en = e(c1) + e(c2);
        i11 += en * at.Y() * at.Y();
        i12 -= en * at.X() * at.Y();
        i21 -= en * at.X() * at.Y();
        i22 += en * at.X() * at.X();
        pos.push_back(at);
        energy.push_back(en);
        const geo::OfflineChan id1(plane1, c1.Cell()), id2(plane2, c2.Cell());
        xid.push_back(v1 == geo::kX ? id1 : id2);
        yid.push_back(v1 == geo::kX ? id2 : id1);
      }
  }
  const double tr = i11 + i22;
  // Rounding can take the discriminant just below 0.
  const double root = std::sqrt(std::max(0.0, tr * tr - 4 * (i11 * i22 - i12 * i21)));
  const double ixx = 0.5 * (tr + root), iyy = 0.5 * (tr - root);
  const double asym = std::abs(ixx + iyy) > 1e-10 ? (ixx - iyy) / (ixx + iyy) : 1.0;
  const double alpha = std::abs(i12) > 1e-10 ? std::atan((ixx - i11) / i12) : 1.570796325;
  for (TVector3& v : pos) v.RotateZ(-alpha);
  rec.SetNodes(std::move(pos), std::move(energy), std::move(xid), std::move(yid));
  rec.SetIxyz(TVector3(ixx, iyy, 0));
  rec.SetAsym(asym);
}

TVector3 RecoQWShower::PlaneDistToEdge(unsigned int plane, const QWShower& rec) const
{
  double c[3];
  Geom().Plane(plane)->Cell(0)->GetCenter(c);
  double x = 99999, y = 99999;
  if (std::abs(rec.Dir().Z()) > kParallelDirZ) {
    const TVector3 at = AxisAtZ(rec.Start(), rec.Dir(), GetShwStop(rec), c[2]);
    x = at.X();
    y = at.Y();
  }
  const double where[3] = {x, y, c[2]};
  double d[3] = {9999, 9999, 9999};
  for (int a = 0; a < 3; ++a)
    for (int i = 0; i < 4; ++i) d[a] = std::min(d[a], std::abs(pEdge[a][i] - where[a]));
  return TVector3(d[0], d[1], d[2]);
}

unsigned int RecoQWShower::ContStartPlane(const std::vector<double>& planeDedx, unsigned int s, int run)
{
  const long n = long(planeDedx.size());
  if (n - long(s) < run) return s;
  for (long p = s; p < n; ++p) {
    bool ok = true;
    for (long q = p; q < p + run && ok; ++q) ok = q < n && planeDedx[q] >= 5e-4;
    if (ok) return unsigned(p);
  }
  return s;
}

unsigned int RecoQWShower::VertexPlane(const TVector3& v, const rb::Cluster& slice) const
{
  const geo::GeometryBase& geom = Geom();
  const double shifts[4][2] = {{0, 0}, {-2, 0}, {0, -2}, {-2, -2}};
  for (const auto& sh : shifts) {
    const geo::CellUniqueId id = geom.CellId(v.X() + sh[0], v.Y() + sh[1], v.Z(), 0, 0, 1, 3.0);
    if (id != 0) return unsigned(geom.getPlaneID(id));
  }
  return slice.MinPlane();
}

std::array<double, 9> RecoQWShower::SliceRVP(const rb::Cluster& slice, double wx, double wy) const
{
  std::array<double, 9> out = {1, 1, 1, 1, 1, 1, 0, 0, 0};
  if (slice.NCell() == 0) return out;
  const auto cal = art::ServiceHandle<calib::Calibrator>();
  const unsigned int minPlane = slice.MinPlane(), n = slice.ExtentPlane();
  struct Hit {
    geo::View_t view;
    double e, pos;
  };
  std::vector<std::vector<Hit>> planes(n);
  double reco = 0;
  for (unsigned int i = 0; i < slice.NCell(); ++i) {
    const auto c = slice.Cell(i);
    ++fNCalibrations;
    const rb::RecoHit rh = cal->MakeRecoHit(*c, c->View() == geo::kX ? wx : wy);
    if (!rh.IsCalibrated()) continue;
    planes[c->Plane() - minPlane].push_back({c->View(), rh.GeV(), c->View() == geo::kX ? rh.X() : rh.Y()});
    reco += rh.GeV();
  }
  std::vector<double> planeE(n, 0.0);
  double road20 = 0, road40 = 0, road60 = 0;
  for (unsigned int j = 0; j < n; ++j) {
    double sx = 0, ex = 0, sy = 0, ey = 0;
    for (const Hit& h : planes[j]) {
      planeE[j] += h.e;
      (h.view == geo::kX ? sx : sy) += h.e * h.pos;
      (h.view == geo::kX ? ex : ey) += h.e;
    }
    // The mean of each coordinate over the plane's energy (0 for a plane without energy).
    const double mx = planeE[j] > 0 ? sx / planeE[j] : 0, my = planeE[j] > 0 ? sy / planeE[j] : 0;
    for (const Hit& h : planes[j]) {
      const double dev = std::abs(h.pos - (h.view == geo::kX ? mx : my));
      if (dev < 4) road20 += h.e;
      if (dev < 8) road40 += h.e;
      if (dev < 12) road60 += h.e;
    }
  }
  if (!(reco > 0)) {
    for (int i = 0; i < 6; ++i) out[i] = -1;
    return out;
  }
  double max2 = -1, max4 = -1, max6 = -1, first20 = 0;
  auto window = [&](unsigned int i, unsigned int len) {
    double sum = 0;
    for (unsigned int q = i; q < i + len; ++q) sum += planeE[q];
    return sum / reco;
  };
  for (unsigned int i = 0; i < n; ++i) {
    if (i <= 19) first20 += planeE[i];
    if (long(i) < long(n) - 2) max2 = std::max(max2, window(i, 2));
    else if (n <= 2) max2 = 1;
    if (long(i) < long(n) - 4) max4 = std::max(max4, window(i, 4));
    else if (n <= 4) max4 = 1;
    if (long(i) < long(n) - 6) max6 = std::max(max6, window(i, 6));
    else if (n <= 6) max6 = 1;
  }
  out = {max2, max4, max6, first20 / reco, road20 / reco, road40 / reco,
         road20 > 0 ? (reco - road20) / road20 : 0, road40 > 0 ? (reco - road40) / road40 : 0,
         road60 > 0 ? (reco - road60) / road60 : 0};
  return out;
}

double RecoQWShower::PlanePath(unsigned int plane, const QWShower& rec, std::size_t nPlanes) const
{
  const geo::CellGeo& cell = *Geom().Plane(plane)->Cell(0);
  const double depth = 2 * cell.HalfD(), length = 2 * cell.HalfL();
  if (depth > length || length < 1e-4) {
    std::cout << "Geometry error! " << std::endl;
    return 9999;
  }
  const TVector3 dir = rec.Dir();
  double path = (std::abs(dir.Z()) < 1e-6 || nPlanes == 1) ? (rec.Start() - GetShwStop(rec)).Mag()
                                                          : dir.Mag() / std::abs(dir.Z()) * depth;
  // A zero-length one-plane shower still crossed one cell depth.
  if (path < 1e-4) path = depth;
  return path;
}

void RecoQWShower::Orient(const rb::Prong& prong, const std::vector<TVector3>& vertices, WorkingProng& w) const
{
  TVector3 s = prong.Start();
  TVector3 t = GetShwStop(prong);
  w.shower = rb::Prong(rb::Cluster(), s, prong.Dir(), 0);
  // Coordinates beyond the detector or not numbers: the prong is repaired from its hits and marked bad.
  for (int i = 0; i < 3; ++i) {
    if (IsBadCoordinate(s[i])) {
      s[i] = prong.MinXYZ()[i];
      w.bad = true;
    }
    if (IsBadCoordinate(t[i])) {
      t[i] = prong.MaxXYZ()[i];
      w.bad = true;
    }
  }
  if (w.bad) w.shower = rb::Prong(rb::Cluster(), s, (t - s).Unit(), 0);
  w.xOwn = w.shower;
  w.yOwn = w.shower;

  const TVector3 v = (pRecoVtx && pVtxFit && !vertices.empty()) ? vertices.front() : s;
  const double doca = GetPointDoca(v, s, t);
  const double toStart = (s - v).Mag(), toStop = (t - v).Mag();
  double intToStart = std::sqrt(std::max(0.0, toStart * toStart - doca * doca));
  double intToStop = std::sqrt(std::max(0.0, toStop * toStop - doca * doca));
  w.start = s;
  w.end = t;
  w.startPlane = prong.MinPlane();
  w.stopPlane = prong.MaxPlane();
  w.backTag = false;
  if (toStart > toStop) {
    w.backTag = true;
    std::swap(w.start, w.end);
    std::swap(intToStart, intToStop);
  }
  if (prong.Dir().Z() < 0) std::swap(w.startPlane, w.stopPlane);
  if ((s - t).Mag() > intToStop) intToStart = -intToStart;
  w.dir = (w.end - w.start).Unit();
  if (pVtxFit)
    for (rb::Prong* p : {&w.shower, &w.xOwn, &w.yOwn}) {
      p->SetStart(w.start);
      p->SetDir(w.dir);
    }
  w.gap = intToStart;
  if ((intToStart >= 0 && doca > intToStart) || intToStart < 0) w.gap = doca;
}

void RecoQWShower::FillPlanes(WorkingProng& w, const std::map<geo::OfflineChan, std::vector<unsigned int>>& owners,
                              unsigned int k) const
{
  if (w.bad) return;
  const bool down = w.startPlane > w.stopPlane;
  const unsigned int n = (down ? w.startPlane - w.stopPlane : w.stopPlane - w.startPlane) + 1;
  for (unsigned int q = 0; q < n; ++q) {
    PCluster pc;
    pc.SetPlane(down ? w.startPlane - q : w.startPlane + q);
    w.showerPlanes.push_back(pc);
  }
  w.trackPlanes = w.showerPlanes;
  for (unsigned int i = 0; i < w.shower.NCell(); ++i) {
    const art::Ptr<rb::CellHit> c = w.shower.Cell(i);
    const long q = down ? long(w.startPlane) - long(c->Plane()) : long(c->Plane()) - long(w.startPlane);
    if (q < 0 || q >= long(n)) continue;  // a cell outside the prong's planes belongs to no plane entry
    w.showerPlanes[q].Add(c, 1.0);
    const auto it = owners.find(geo::OfflineChan(c->Plane(), c->Cell()));
    if (it != owners.end() && std::find(it->second.begin(), it->second.end(), k) != it->second.end())
      w.trackPlanes[q].Add(c, 1.0);
  }
}

void RecoQWShower::RecoSlice(art::Event& evt, const art::Handle<std::vector<rb::Cluster>>& slices, unsigned int ic,
                             const std::vector<art::Ptr<rb::Prong>>& track,
                             const std::vector<art::Ptr<rb::Vertex>>& vertexPtrs, std::vector<QWShower>& out,
                             art::Assns<QWShower, rb::Cluster>& toSlice, art::Assns<QWShower, rb::Prong>& toProng)
{
  const geo::GeometryBase& geom = Geom();
  const rb::Cluster& slice = (*slices)[ic];

  std::vector<TVector3> vertices;
  if (pRecoVtx)
    for (const auto& v : vertexPtrs) vertices.emplace_back(v->GetX(), v->GetY(), v->GetZ());

  // Which prongs own each cell.
  std::map<geo::OfflineChan, std::vector<unsigned int>> owners;
  for (unsigned int k = 0; k < track.size(); ++k)
    for (unsigned int i = 0; i < track[k]->NCell(); ++i) {
      const auto c = track[k]->Cell(i);
      owners[geo::OfflineChan(c->Plane(), c->Cell())].push_back(k);
    }

  std::vector<WorkingProng> work(track.size());
  for (unsigned int k = 0; k < track.size(); ++k) Orient(*track[k], vertices, work[k]);

  // Slice-wide positions along the cells: the slice's W at its first hit of each view.
  const double wx = slice.NXCell() > 0 ? slice.W(slice.XCell(0).get()) : 0.0;
  const double wy = slice.NYCell() > 0 ? slice.W(slice.YCell(0).get()) : 0.0;
  double sliceGeV = 0, sliceExclGeV = 0, sliceEdge10GeV = 0, sliceEdge5GeV = 0, sliceEdge2GeV = 0;

  // The counted slice cells, x view first; each usable prong takes its own cells (and, with
  // reclustering, foreign cells near its axis), with their distances to its axis, and the cell's
  // energy is shared among the takers by prong charge and distance.
  std::map<geo::OfflineChan, std::vector<double>> dist;
  ShareMap shares;
  std::map<geo::OfflineChan, bool> taken;
  const bool byADC = fDetid == 2 && pCorAbsCell;
  std::vector<CellClaim> claims(track.size());
  for (const art::PtrVector<rb::CellHit>* view : {&slice.XCells(), &slice.YCells()})
    for (const art::Ptr<rb::CellHit>& c : *view) {
      const geo::OfflineChan id(c->Plane(), c->Cell());
      const auto own = owners.find(id);
      if (!(c->PE() > pCellHitPHThresh) && own == owners.end()) continue;
      const double halfW = geom.Plane(c->Plane())->Cell(c->Cell())->HalfW();
      const double sliceE = SliceCellGeV(*c, c->View() == geo::kX ? wx : wy);
      sliceGeV += sliceE;
      {
        int nearest = 9999;
        for (int i = 0; i < 4; ++i) {
          nearest = std::min(nearest, std::abs(int(c->Cell()) - pEdgeId[c->View() == geo::kX ? 0 : 1][i]));
          nearest = std::min(nearest, std::abs(int(c->Plane()) - pEdgeId[2][i]));
        }
        if (nearest < 10) sliceEdge10GeV += sliceE;
        if (nearest < 5) sliceEdge5GeV += sliceE;
        if (nearest < 2) sliceEdge2GeV += sliceE;
      }
      std::vector<double>& d = dist[id];
      d.assign(track.size(), 0.0);
      std::fill(claims.begin(), claims.end(), CellClaim());
      for (unsigned int k = 0; k < track.size(); ++k) {
        WorkingProng& w = work[k];
        if (w.bad) continue;
        const bool isOwn = own != owners.end() && std::find(own->second.begin(), own->second.end(), k) != own->second.end();
        if (isOwn) (c->View() == geo::kX ? w.xOwn : w.yOwn).Add(c, 1.0);
        long p = long(c->Plane()) - long(w.startPlane);
        if (w.startPlane > w.stopPlane) p = -p;
        const double dtrk = GetCellDistToTrk(geom, c->Plane(), c->Cell(), w.start, w.end);
        if (p >= -8 && p < 0) {
          const double e = ProngCellGeV(*c, *track[k]);
          w.vtxGeV += e;
          if (dtrk < 19.5 * halfW) w.vtxCenterGeV += e;
        }
        const long nPlanes = long(w.startPlane > w.stopPlane ? w.startPlane - w.stopPlane : w.stopPlane - w.startPlane) + 1;
        if (p >= -nPlanes && p < 2 * nPlanes && dtrk < 19.5 * halfW) {
          const double e = ProngCellGeV(*c, *track[k]);
          const int dists[6] = {std::abs(int(c->Cell()) - pEdgeId[0][0]), std::abs(int(c->Cell()) - pEdgeId[0][1]),
                                std::abs(int(c->Cell()) - pEdgeId[1][0]), std::abs(int(c->Cell()) - pEdgeId[1][1]),
                                std::abs(int(c->Plane()) - pEdgeId[2][0]), std::abs(int(c->Plane()) - pEdgeId[2][1])};
          int m = 9999, edge = -1;
          for (int i = 0; i < 6; ++i)
            if (dists[i] < m) {
              m = dists[i];
              edge = i + 1;
            }
          if (w.nCellToEdge > m) {
            w.nCellToEdge = m;
            w.closestEdge = edge;
          }
          if (m <= 1) w.edgeGeV[4] += e;
          if (m <= 4) w.edgeGeV[3] += e;
          if (m <= 9) w.edgeGeV[2] += e;
          if (m <= 14) w.edgeGeV[1] += e;
          if (m <= 19) w.edgeGeV[0] += e;
        }
        const unsigned int lo = std::min(w.startPlane, w.stopPlane), hi = std::max(w.startPlane, w.stopPlane);
        if (c->Plane() < lo || c->Plane() > hi) continue;
        d[k] = dtrk;
        if (p > 7 && dtrk > 19.5 * halfW && !isOwn) continue;
        if (p <= 7 && dtrk > 1.5 * halfW && !isOwn) {
          const double e = ProngCellGeV(*c, *track[k]);
          w.vtxGeV += e;
          if (dtrk < 19.5 * halfW) w.vtxCenterGeV += e;
          continue;
        }
        if (!pRecluster && !isOwn) continue;
        w.shower.Add(c, 1.0);
        taken[id] = true;
        // The data/simulation factor is applied once, to the share, so the energy per PE is
        // taken without it.
        CellClaim& claim = claims[k];
        const double g = ProngCellGeV(*c, *track[k], true, false);
        claim.weight = track[k]->TotalPE() * std::exp(-0.328769 * dtrk);
        claim.gevPerPE = c->PE() > 0 ? g / c->PE() : 0.0;
        if (byADC || (isrealdata && pCorDataCell)) {
          const double readDist = ReadDist(*c, track[k]->W(c.get()));
          if (byADC) claim.adcGeV = c->ADC() / CellADCToGeV(readDist, c->View());
          if (isrealdata && pCorDataCell) claim.dataMC = CellEDataMC(byADC ? claim.adcGeV : g, readDist, c->View());
        }
      }
      ShareCellEnergy(c->PE(), claims, byADC, shares[id]);
    }
  // Own-cell energies and the slice energy that no shower takes.
  for (unsigned int k = 0; k < track.size(); ++k)
    if (!work[k].bad)
      for (unsigned int i = 0; i < track[k]->NCell(); ++i) work[k].trkGeV += ProngCellGeV(*track[k]->Cell(i), *track[k], true);
  for (const art::PtrVector<rb::CellHit>* view : {&slice.XCells(), &slice.YCells()})
    for (const art::Ptr<rb::CellHit>& c : *view) {
      const geo::OfflineChan id(c->Plane(), c->Cell());
      if (c->PE() > pCellHitPHThresh && owners.count(id) == 0 && taken.count(id) == 0)
        sliceExclGeV += SliceCellGeV(*c, c->View() == geo::kX ? wx : wy);
    }

  for (unsigned int k = 0; k < track.size(); ++k) FillPlanes(work[k], owners, k);

  std::array<double, 9> rvp{};
  if (pRecoRVP) rvp = SliceRVP(slice, wx, wy);
  const std::size_t first = out.size();
  double sliceEtot = 0;
  for (unsigned int k = 0; k < track.size(); ++k) {
    WorkingProng& w = work[k];
    if (w.bad) continue;
    if (w.shower.NCell() == 0) {
      std::cout << "Zero Cell Track! i, NCell, NTrk  " << k << " " << track[k]->NCell() << " " << track.size() << "\n"
                << "Zero Cell Shower! i, NCell, NSh " << k << " " << w.shower.NCell() << " " << work.size()
                << std::endl;
      continue;
    }
    QWShower rec(w.shower, int(k), w.shower.TotalLength());
    rec.SetWindowSize(static_cast<unsigned int>(w.showerPlanes.size()));
    rec.SetStartPlane(w.startPlane);
    rec.SetStopPlane(w.stopPlane);
    rec.SetNPlane((w.startPlane > w.stopPlane ? w.startPlane - w.stopPlane : w.stopPlane - w.startPlane) + 1);
    // A prong without own cells of one view stores 0 for that view's extent.
    if (w.xOwn.NXCell() > 0) {
      rec.SetXNPlane(w.xOwn.ExtentPlane());
      rec.SetXMinPlane(w.xOwn.MinPlane());
      rec.SetXMaxPlane(w.xOwn.MaxPlane());
    }
    if (w.yOwn.NYCell() > 0) {
      rec.SetYNPlane(w.yOwn.ExtentPlane());
      rec.SetYMinPlane(w.yOwn.MinPlane());
      rec.SetYMaxPlane(w.yOwn.MaxPlane());
    }
    rec.SetHitColSize(rec.NCell());
    rec.SetISlice(ic);
    rec.SetNCellToEdge(w.nCellToEdge);
    rec.SetClosetEdge(w.closestEdge);
    rec.SetSliceEdge10GeV(sliceEdge10GeV);
    rec.SetSliceEdge5GeV(sliceEdge5GeV);
    rec.SetSliceEdge2GeV(sliceEdge2GeV);
    rec.SetEdge20GeV(w.edgeGeV[0]);
    rec.SetEdge15GeV(w.edgeGeV[1]);
    rec.SetEdge10GeV(w.edgeGeV[2]);
    rec.SetEdge5GeV(w.edgeGeV[3]);
    rec.SetEdge2GeV(w.edgeGeV[4]);
    for (unsigned int h = 0; h < rec.NCell(); ++h) {
      const auto c = rec.Cell(h);
      const auto it = dist.find(geo::OfflineChan(c->Plane(), c->Cell()));
      if (it != dist.end()) rec.SetHitDist(h, it->second[k]);
    }
    rec.SetID(int(k));
    rec.SetStop(w.end);
    rec.SetStart(w.start);
    rec.SetGap(w.gap);
    rec.SetBackTag(w.backTag);
    for (unsigned int h = 0; h < rec.NCell(); ++h) {
      const auto c = rec.Cell(h);
      const auto it = shares.find(geo::OfflineChan(c->Plane(), c->Cell()));
      if (it == shares.end()) continue;
      rec.SetHitDeconvE(h, it->second[k]);
      double sum = 0;
      for (double e : it->second) sum += e;
      rec.SetHitSumE(h, sum);
    }
    rec.SetSliceGeV(sliceGeV);
    rec.SetSliceExclGeV(sliceExclGeV);
    double trkcor = ECorrMC(pCorAbsCell);
    if (trkcor < 1e-4 || trkcor > 1000) trkcor = 1.0;
    const double deposit = Deposit(rec, shares, k);
    const TVector3 stop = GetShwStop(rec);
    const double energy =
      deposit / (ECorrMC(pCorAbsCell) * PositionFactor(0.5 * (rec.Start().X() + stop.X()),
                                                       0.5 * (rec.Start().Y() + stop.Y()), pCorAbsCell));
    rec.SetDepositEnergy(deposit);
    rec.SetEnergy(energy);
    sliceEtot += energy;
    const int region = Region(0.5 * (rec.Start() + stop));
    const EnergyBins bins = FindEnergyBins(energy);
    std::vector<double> planeDedx(w.showerPlanes.size());
    for (unsigned int q = 0; q < w.showerPlanes.size(); ++q) {
      const unsigned int plane = w.showerPlanes[q].Plane();
      double dedx = Deposit(w.showerPlanes[q], shares, k) / ECorrMC(pCorAbsCell) /
                    PlanePath(plane, rec, w.showerPlanes.size());
      if (isrealdata && pCorDataDedx && dedx > 0) dedx /= 0.8068875924894903;
      planeDedx[q] = dedx;
      rec.SetPlaneDedx(q, dedx);
      rec.SetPlaneHitXYZ(q, GetTrkPlanePos(geom, plane, rec));
      if (pRecoPID)
        for (int h = 0; h < kNHypotheses; ++h)
          rec.SetPlaneProb(q, InterPlaneDedxProb(fLibrary, q, rec.Dir().Z(), dedx, h, region, bins), h);
    }
    FillNodes(w, rec, shares, k);
    double bandDedx[kNTransBands];
    for (unsigned int t = 0; t < kNTransBands; ++t) {
      bandDedx[t] = CellTransDedx(w, rec, shares, k, t);
      rec.SetCellTransDedx(int(t), bandDedx[t]);
    }
    if (pRecoPID)
      for (int h = 0; h < kNHypotheses; ++h) {
        rec.SetDedxTransLL(DedxTransLL(fLibrary, bandDedx, h, region, bins), h);
        rec.SetDedxLongLL(DedxLongLL(fLibrary, planeDedx, rec.Dir().Z(), h, region, bins, pBadChannel, false), h);
        if (pRecoInvLL)
          rec.SetDedxInvLongLL(DedxLongLL(fLibrary, planeDedx, rec.Dir().Z(), h, region, bins, pBadChannel, true), h);
      }
    // Continuity gap: from the vertex plane to the first of three planes with energy.
    double contGap = 0;
    if (!vertices.empty() && !w.showerPlanes.empty()) {
      const unsigned int plane = w.showerPlanes[ContStartPlane(planeDedx, 0, 3)].Plane();
      const double depth = 2 * geom.Plane(0)->Cell(0)->HalfD();
      if (plane != 0 && std::abs(rec.Dir().Z()) > 1e-5)
        contGap = std::abs(double(plane) - double(VertexPlane(vertices.front(), slice))) * depth / std::abs(rec.Dir().Z());
    }
    rec.SetContGap(std::max(w.gap, contGap));
    // Fiducial: every plane's axis point lies more than two plane radii from each edge.
    bool fiducial = true;
    double distToEdge = 999999;
    for (const PCluster& pc : w.showerPlanes) {
      const TVector3 d = PlaneDistToEdge(pc.Plane(), rec);
      const double r = Radius(pc, rec, shares, k);
      if (!(d.X() > 2 * r && d.Y() > 2 * r && d.Z() > 2 * r)) fiducial = false;
      distToEdge = std::min({distToEdge, std::abs(d.X()), std::abs(d.Y()), std::abs(d.Z())});
    }
    rec.SetIsFiducial(fiducial);
    rec.SetDistToEdge(distToEdge);
    // Radii: of the whole shower, per plane of the prong's own cells, and mirrored-plane sums.
    rec.SetRadius(Radius(rec, rec, shares, k));
    if (pRecoPlaneR)
      for (unsigned int q = 0; q < w.trackPlanes.size(); ++q) rec.SetPlaneRadius(q, Radius(w.trackPlanes[q], rec, shares, k));
    double sumD = 0, sum10D = 0;
    const std::size_t np = w.showerPlanes.size();
    for (std::size_t q = 0; q + 1 + q < np; ++q) {
      const double r1 = rec.PlaneRadius(q), r2 = rec.PlaneRadius(np - 1 - q);
      if (r1 > 1e-10 && r2 > 1e-10) {
        sumD += r2 - r1;
        if (q <= 9) sum10D += r2 - r1;
      }
    }
    rec.SetSumDRadius(sumD);
    rec.SetSum10DRadius(sum10D);
    rec.SetNMIPPlane(int(NMIPPlane(planeDedx)));
    rec.SetCentroid(Centroid(rec));
    rec.SetVtxDoca(CoreVertexDoca(w, vertices, shares, k));
    if (pRecoRVP) {
      rec.SetEfrac_2slides(rvp[0]);
      rec.SetEfrac_4slides(rvp[1]);
      rec.SetEfrac_6slides(rvp[2]);
      rec.SetEfrac_20slides(rvp[3]);
      rec.SetEfrac_2sigmaHOR(rvp[4]);
      rec.SetEfrac_4sigmaHOR(rvp[5]);
      rec.SetEiso_2sigmaHOR(rvp[6]);
      rec.SetEiso_4sigmaHOR(rvp[7]);
      rec.SetEiso_6sigmaHOR(rvp[8]);
    }
    rec.SetVtxGeV(w.vtxGeV);
    rec.SetVtxCenterGeV(w.vtxCenterGeV);
    rec.SetTrkGeV(w.trkGeV / trkcor);
    rec.SetTheta(rec.Dir().Angle(geom.TarnBeamDirection()));
    out.push_back(rec);
  }

  // Slice-level quantities: pairing, energy outside each shower, neutrino energy.
  std::vector<double> energies;
  std::vector<TVector3> dirs;
  for (std::size_t i = first; i < out.size(); ++i) {
    energies.push_back(out[i].Energy());
    dirs.push_back(out[i].Dir());
  }
  for (std::size_t i = first; i < out.size(); ++i) {
    QWShower& rec = out[i];
    const Pairing pair = PairShower(energies, dirs, i - first);
    double excl = sliceExclGeV;
    for (std::size_t j = first; j < out.size(); ++j)
      if (j != i) excl += out[j].DepositEnergy();
    rec.SetPi0Mgg(pair.mass);
    rec.SetPi0G2ID(pair.partner);
    rec.SetSliceEtot(sliceEtot);
    rec.SetExclEnergy(excl);
    rec.SetNueEnergy(NueEnergy(rec.Energy(), excl));
  }
  for (std::size_t i = first; i < out.size(); ++i) {
    QWShower& rec = out[i];
    if (pRecoPID) {
      rec.SetIsMuon(IsMuon(rec));
      rec.SetIsInvPhoton(IsInvPhoton(rec));
    }
    if (pRecoANN == 1)
      for (unsigned int m : {0u, 2u, 3u, 4u}) rec.SetANN(int(m), CalcANN(m, rec, fLibrary));
  }
  for (std::size_t i = first; i < out.size(); ++i) {
    util::CreateAssn(*this, evt, out, art::Ptr<rb::Cluster>(slices, ic), toSlice, i);
    util::CreateAssn(*this, evt, out, track[out[i].ID()], toProng, i);
  }
}

void RecoQWShower::produce(art::Event& evt)
{
  isrealdata = evt.isRealData();
  auto showers = std::make_unique<std::vector<QWShower>>();
  auto toSlice = std::make_unique<art::Assns<QWShower, rb::Cluster>>();
  auto toProng = std::make_unique<art::Assns<QWShower, rb::Prong>>();

  art::Handle<std::vector<rb::Cluster>> slices;
  evt.getByLabel(art::InputTag(pSliceDir), slices);
  // A wrong label would otherwise pass for events without showers.
  if (!slices.isValid())
    throw cet::exception("RecoQWShower") << "no slice collection under \"" << pSliceDir << "\" (\"SliceDir\")\n";
  const art::FindManyP<rb::Vertex> vertexFinder(slices, evt, art::InputTag(pVertexLabel));
  const art::FindManyP<rb::Prong> prongFinder(slices, evt, art::InputTag(pTrackDir, pInstLabel, ""));
  if ((pRecoVtx && !vertexFinder.isValid()) || !prongFinder.isValid()) {
    if (!fWarnedInvalid)
      mf::LogWarning("RecoQWShower") << "no slice associations under \""
                                     << (prongFinder.isValid() ? pVertexLabel : pTrackDir + ":" + pInstLabel)
                                     << "\"; such events get no showers";
    fWarnedInvalid = true;
  }
  else {
    for (unsigned int ic = 0; ic < slices->size(); ++ic) {
      if ((*slices)[ic].IsNoise() || rb::IsFiltered(evt, slices, int(ic))) continue;
      std::vector<art::Ptr<rb::Prong>> track;
      for (const auto& p : prongFinder.at(ic))
        if (p->Is3D()) track.push_back(p);
      if (track.empty() || track.size() > 9999) continue;
      std::vector<art::Ptr<rb::Vertex>> vertices;
      if (pRecoVtx) vertices = vertexFinder.at(ic);
      ++fNSlicesBuilt;
      fNCellProngPairs += (*slices)[ic].NCell() * track.size();
      RecoSlice(evt, slices, ic, track, vertices, *showers, *toSlice, *toProng);
    }
  }
  evt.put(std::move(showers));
  evt.put(std::move(toSlice));
  evt.put(std::move(toProng));
}

void RecoQWShower::endJob()
{
  std::cout << "RecoQWShower: " << fNSlicesBuilt << " slices with 3-D prongs, " << fNCellProngPairs
            << " (cell, prong) pairs, " << fNCalibrations << " cell calibrations ("
            << (fNCellProngPairs ? double(fNCalibrations) / fNCellProngPairs : 0.0) << " per pair)" << std::endl;
}

bool RecoQWShower::PreSel(const art::Event& evt) const
{
  return qwshower::PreSel(*evt.getValidHandle<std::vector<rb::Prong>>(art::InputTag(pTrackDir)));
}

std::vector<QWShower> RecoQWShower::ExclShowers(const art::Event&) const { return fExcludeShowerCol; }

}  // namespace qwshower

DEFINE_ART_MODULE(qwshower::RecoQWShower)
