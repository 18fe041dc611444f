#include "BreakPointFitter/BreakPoint.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>

#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "RecoBaseHit/CellHit.h"
#include "TNtuple.h"
#include "Utilities/AssociationUtil.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/Assns.h"
#include "canvas/Utilities/InputTag.h"
#include "cetlib_except/exception.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

namespace bpfit {

namespace {

constexpr double kSqrt3 = 1.7320508075688772;
constexpr double kTimeSigma = 50;  // ns
constexpr double kDeweight = 1e-9;
constexpr double kPi = 3.141592653589793;

TNtuple* Book(TNtuple*& nt, const char* name, const char* title, const char* leaves)
{
  if (!nt) {
    art::ServiceHandle<art::TFileService> tfs;
    nt = tfs->make<TNtuple>(name, title, leaves);
  }
  return nt;
}

}  // namespace

BreakPoint::BreakPoint(const fhicl::ParameterSet& pset)
    : fRun(0), fEvent(0), fSlice(0), fProng(0), fHitList0Nt(nullptr), fHitList1Nt(nullptr), fScatSurfNt(nullptr),
      fFitList0Nt(nullptr), fFitList1Nt(nullptr), fResidNt(nullptr), fTrackNt(nullptr), fExceptNt(nullptr)
{
  produces<std::vector<rb::Track>>();
  produces<art::Assns<rb::Track, rb::Vertex>>();
  produces<art::Assns<rb::Track, rb::Cluster>>();
  reconfigure(pset);
}

BreakPoint::~BreakPoint() = default;

void BreakPoint::reconfigure(const fhicl::ParameterSet& p)
{
  fDebugHitList0 = p.get<bool>("DebugHitList0");
  fDebugHitList1 = p.get<bool>("DebugHitList1");
  fDebugScatSurf = p.get<bool>("DebugScatSurf");
  fDebugFitList0 = p.get<bool>("DebugFitList0");
  fDebugFitList1 = p.get<bool>("DebugFitList1");
  fLogResiduals = p.get<bool>("LogResiduals");
  fFillTrackNt = p.get<bool>("FillTrackNt");
  fFillExceptNt = p.get<bool>("FillExceptNt");
  fSliceLabel = p.get<std::string>("SliceLabel");
  fVertexLabel = p.get<std::string>("VertexLabel");
  fClusterLabel = p.get<std::string>("ClusterLabel");
  fClusterInstance = p.get<std::string>("ClusterInstance");
  fNhitX = p.get<unsigned int>("NhitX");
  fNhitY = p.get<unsigned int>("NhitY");
  fNhit = p.get<unsigned int>("Nhit");
  fChi2Cutoff = p.get<double>("Chi2Cutoff");
  fdStol = p.get<double>("dStol");
  fdXtol = p.get<double>("dXtol");
  fdTtol = p.get<double>("dTtol");
  // Surface placement closes a stretch when one tolerance is reached: a tolerance that is not
  // positive would never let a stretch grow.
  const std::pair<const char*, double> tolerances[] = {{"dStol", fdStol}, {"dXtol", fdXtol}, {"dTtol", fdTtol}};
  for (const auto& [key, value] : tolerances) {
    if (!(value > 0) || !std::isfinite(value)) {
      throw cet::exception("Configuration") << "BreakPoint: \"" << key << "\" must be positive, not " << value << "\n";
    }
  }
  if (!(fdTtol < 1)) {
    throw cet::exception("Configuration") << "BreakPoint: \"dTtol\" must be below 1, not " << fdTtol << "\n";
  }
}

const geo::GeometryBase& BreakPoint::Geom() const { return *art::ServiceHandle<geo::Geometry>(); }

void BreakPoint::FindSlices(const art::Event& evt, art::Handle<std::vector<rb::Cluster>>& slices,
                            art::PtrVector<rb::Cluster>& slicelist)
{
  evt.getByLabel(art::InputTag(fSliceLabel), slices);
  for (unsigned int i = 0; i < slices->size(); ++i) slicelist.push_back(art::Ptr<rb::Cluster>(slices, i));
}

void BreakPoint::FindProngs(const art::Event& evt, unsigned int islice, const art::FindManyP<rb::Prong>& prongFinder,
                            const std::vector<art::Ptr<rb::Vertex>>& vertices,
                            std::vector<art::Ptr<rb::Prong>>& prongs)
{
  if (prongFinder.isValid()) {
    prongs = prongFinder.at(islice);
    return;
  }
  const art::FindManyP<rb::Prong> byVertex(vertices, evt, art::InputTag(fClusterLabel));
  if (byVertex.isValid()) prongs = byVertex.at(0);
}

bool BreakPoint::GoodProng(const art::Ptr<rb::Prong>& prong) const
{
  if (prong->View() != geo::kXorY) return false;
  const unsigned int nx = prong->NXCell(), ny = prong->NYCell();
  return nx >= fNhitX && ny >= fNhitY && nx + ny >= fNhit;
}

void BreakPoint::FillHitList(const art::Ptr<rb::Prong>& prong, HitList3D& hits) const
{
  const geo::GeometryBase& geom = Geom();
  for (int pass = 0; pass < 2; ++pass) {
    for (unsigned int k = 0; k < prong->NCell(); ++k) {
      const art::Ptr<rb::CellHit> hit = prong->Cell(k);
      const geo::PlaneGeo* plane = geom.Plane(hit->Plane());
      const geo::CellGeo* cell = plane->Cell(hit->Cell());
      const geo::View_t view = plane->View();
      if (cell == nullptr) {
        throw cet::exception("BreakPoint") << "hit on plane " << hit->Plane() << " names cell " << hit->Cell()
                                           << ", which the geometry does not have\n";
      }
      if (view != geo::kX && view != geo::kY) {
        throw cet::exception("BreakPoint") << "plane " << hit->Plane() << " has neither view x nor view y\n";
      }
      double xyz[3];
      double sx = 0, sy = 0, sz = 0, w = 1;
      if (pass == 0) {
        cell->GetCenter(xyz, 0.0);
        (view == geo::kX ? sx : sy) = cell->HalfW() / kSqrt3;
        sz = cell->HalfD() / kSqrt3;
      }
      else {
        const Hit3D& h = hits[k];
        const double along = view == geo::kX ? LocalAlongCell(*cell, 1, h.fY) : LocalAlongCell(*cell, 0, h.fX);
        cell->GetCenter(xyz, along);
        sx = h.fSigX;
        sy = h.fSigY;
        sz = h.fSigZ;
        w = h.fW;
      }
      hits.SetHit(k, view, xyz[0], xyz[1], xyz[2], hit->TNS(), sx, sy, sz, kTimeSigma, w);
    }
    hits.CompleteOrtho();
  }
  for (Hit3D& h : hits) {
    double xyz[3] = {h.fX, h.fY, h.fZ};
    ClampToDetector(xyz);
    h.fX = xyz[0];
    h.fY = xyz[1];
    h.fZ = xyz[2];
  }
  hits.SortByZ();
}

void BreakPoint::MakeBasis(const art::Ptr<rb::Vertex>& vertex, const HitList3D& hits, TrackBasis& basis) const
{
  std::vector<double> x, y, z, sx, sy, sz;
  for (const Hit3D& h : hits) {
    x.push_back(h.fX);
    y.push_back(h.fY);
    z.push_back(h.fZ);
    sx.push_back(h.fSigX);
    sy.push_back(h.fSigY);
    sz.push_back(h.fSigZ);
  }
  basis.MakeBasis(x, y, z, sx, sy, sz, vertex->GetX(), vertex->GetY(), vertex->GetZ());
}

void BreakPoint::ClampToDetector(double* xyz) const
{
  const geo::GeometryBase& geom = Geom();
  ClampToBox(xyz, geom.DetHalfWidth(), geom.DetHalfHeight(), geom.DetLength());
}

double BreakPoint::LocalAlongCell(const geo::CellGeo& cell, int coordinate, double v)
{
  double c0[3], c1[3];
  cell.GetCenter(c0, 0.0);
  cell.GetCenter(c1, 1.0);
  const double slope = c1[coordinate] - c0[coordinate];
  if (std::fabs(slope) < 1e-9) return 0;
  return (v - c0[coordinate]) / slope;
}

void BreakPoint::ClampToBox(double* xyz, double hw, double hh, double len)
{
  if (xyz[0] > hw) xyz[0] = hw;
  if (xyz[1] > hh) xyz[1] = hh;
  if (xyz[2] > len) xyz[2] = len;
  if (xyz[0] < -hw) xyz[0] = -hw;
  if (xyz[1] < -hh) xyz[1] = -hh;
  if (xyz[2] < 0) xyz[2] = 0;
}

void BreakPoint::FindEndPoints(const HitList3D& trkHits, const TrackBasis& basis, double* p0, double* p1) const
{
  double zlo = 9e9, zhi = -9e9;
  for (const Hit3D& h : trkHits) {
    if (h.fZ < zlo) zlo = h.fZ;
    if (h.fZ > zhi) zhi = h.fZ;
  }
  double s[3];
  basis.TrkToDet(0, 0, zlo, 0, 0, 0, &p0[0], &p0[1], &p0[2], &s[0], &s[1], &s[2]);
  basis.TrkToDet(0, 0, zhi, 0, 0, 0, &p1[0], &p1[1], &p1[2], &s[0], &s[1], &s[2]);
  ClampToDetector(p0);
  ClampToDetector(p1);
}

void BreakPoint::FitTrack(const art::Ptr<rb::Vertex>& vertex, const art::Ptr<rb::Prong>& prong, rb::Track& track)
{
  const geo::GeometryBase& geom = Geom();
  // 1. Detector-frame hits.
  HitList3D hits(prong->NCell());
  FillHitList(prong, hits);
  if (fDebugHitList0) DebugHitList(hits, 0);

  // 2-3. The track frame at the vertex, and the hits in it.
  TrackBasis basis;
  MakeBasis(vertex, hits, basis);
  HitList3D trk(hits);
  for (unsigned int i = 0; i < hits.size(); ++i) {
    const Hit3D& h = hits[i];
    Hit3D& t = trk[i];
    basis.DetToTrk(h.fX, h.fY, h.fZ, h.fSigX, h.fSigY, h.fSigZ, &t.fX, &t.fY, &t.fZ, &t.fSigX, &t.fSigY, &t.fSigZ);
  }
  if (fDebugHitList1) DebugHitList(trk, 1);
  trk.SortByZ();

  // 4-6. End points and the scattering surfaces between them.
  double p0[3], p1[3];
  FindEndPoints(trk, basis, p0, p1);
  std::vector<double> s;
  s.reserve(trk.size());
  for (const Hit3D& h : trk) s.push_back(h.fZ);
  ScatteringSurfaces surfaces(13, fdStol, fdXtol, fdTtol);
  surfaces.MakeSurfaces(geom, TVector3(p0), TVector3(p1), s);
  if (fDebugScatSurf) DebugScatSurf(surfaces);

  // 7-10. Both transverse coordinates, with angles at the surfaces.
  const unsigned int n = trk.size(), N = surfaces.N();
  Lutz fitX(n, N), fitY(n, N);
  std::vector<double> alphaX(N), alphaY(N);
  const auto measure = [&] {
    for (unsigned int i = 0; i < n; ++i) {
      fitX.SetMeasurement(i, trk[i].fZ, trk[i].fX, trk[i].fSigX);
      fitY.SetMeasurement(i, trk[i].fZ, trk[i].fY, trk[i].fSigY);
    }
  };
  measure();
  for (unsigned int j = 0; j < N; ++j) {
    fitX.SetScatteringPlane(j, surfaces.S(j), surfaces.SigAlpha(j));
    fitY.SetScatteringPlane(j, surfaces.S(j), surfaces.SigAlpha(j));
  }
  fitX.Fit(nullptr, nullptr, alphaX.data(), nullptr);
  fitY.Fit(nullptr, nullptr, alphaY.data(), nullptr);

  // 11-13. Deweight outliers, complete the other view again, refit.
  std::vector<double> chi2(n);
  for (unsigned int i = 0; i < n; ++i) chi2[i] = std::max(fitX.Chi2XIi(i), fitY.Chi2XIi(i));
  DeweightOutliers(trk, chi2, fChi2Cutoff);
  trk.CompleteOrtho();
  measure();
  fitX.Fit(nullptr, nullptr, alphaX.data(), nullptr);
  fitY.Fit(nullptr, nullptr, alphaY.data(), nullptr);

  // 14-15. Fitted points: first hit, every surface, last hit (track frame).
  std::vector<double> zf, xf, yf;
  zf.push_back(trk.front().fZ);
  for (unsigned int j = 0; j < N; ++j) zf.push_back(surfaces.S(j));
  zf.push_back(trk.back().fZ);
  for (double z : zf) {
    xf.push_back(fitX.X(z));
    yf.push_back(fitY.X(z));
  }
  if (fDebugFitList1) DebugFitList(1, xf, yf, zf);
  if (fLogResiduals) LogResiduals(trk, surfaces, fitX, fitY, alphaX.data(), alphaY.data());

  // 16-17. The path in detector coordinates.
  Path path(geom, N + 2);
  for (unsigned int k = 0; k < N + 2; ++k) {
    double x, y, z, sx, sy, sz;
    basis.TrkToDet(xf[k], yf[k], zf[k], 0, 0, 0, &x, &y, &z, &sx, &sy, &sz);
    path.SetPoint(k, TVector3(x, y, z));
  }
  if (fFillTrackNt) FillTrackNt(hits, fitX, fitY, path);
  // Fit quality per view for the job's summary: hit and angle terms over n - 2 degrees of freedom
  // (each angle brings one unknown and one constraint).
  if (n > 2) {
    fChi2PerDofX.push_back((fitX.Chi2XI() + fitX.Chi2Beta()) / (n - 2));
    fChi2PerDofY.push_back((fitY.Chi2XI() + fitY.Chi2Beta()) / (n - 2));
  }

  // 18. The track: direction of the first path segment, start at the first point, then all points.
  TVector3 dir = path.fXYZ[1] - path.fXYZ[0];
  if (!(dir.Mag() > 0)) dir = basis.fZ1;  // never a zero direction
  track.SetDir(dir);
  track.SetStart(path.fXYZ[0]);
  for (const TVector3& p : path.fXYZ) track.AppendTrajectoryPoint(p);
}

void BreakPoint::DeweightOutliers(HitList3D& hits, const std::vector<double>& chi2, double cutoff)
{
  for (std::size_t i = 0; i < hits.size() && i < chi2.size(); ++i) {
    if (chi2[i] > cutoff) {
      const double scale = std::sqrt(chi2[i]);
      hits[i].fW = kDeweight;
      hits[i].fSigX *= scale;
      hits[i].fSigY *= scale;
      hits[i].fSigZ *= scale;
    }
  }
}

void BreakPoint::produce(art::Event& evt)
{
  auto tracks = std::make_unique<std::vector<rb::Track>>();
  auto trackVertex = std::make_unique<art::Assns<rb::Track, rb::Vertex>>();
  auto trackSlice = std::make_unique<art::Assns<rb::Track, rb::Cluster>>();

  fRun = evt.run();
  fEvent = evt.event();
  fSlice = 0;
  ++fNEvents;

  art::Handle<std::vector<rb::Cluster>> sliceHandle;
  art::PtrVector<rb::Cluster> slices;
  FindSlices(evt, sliceHandle, slices);

  const art::FindManyP<rb::Vertex> vertexFinder(sliceHandle, evt, art::InputTag(fVertexLabel));
  const art::FindManyP<rb::Prong> prongFinder(sliceHandle, evt, art::InputTag(fClusterLabel, fClusterInstance, ""));
  if (!vertexFinder.isValid()) {
    // Nothing is put for such an event; say so once, since it usually means a wrong label.
    if (!fWarnedNoVertexAssns) {
      mf::LogWarning("BreakPoint") << "no slice-to-vertex association under \"VertexLabel\" \"" << fVertexLabel
                                   << "\" (first in run " << fRun << " event " << fEvent
                                   << "); such events get no tracks";
      fWarnedNoVertexAssns = true;
    }
    return;
  }

  for (unsigned int i = 0; i < slices.size(); ++i) {
    fSlice = i;
    if (slices[i]->IsNoise()) continue;
    const std::vector<art::Ptr<rb::Vertex>> vertices = vertexFinder.at(i);
    if (vertices.size() != 1) continue;
    std::vector<art::Ptr<rb::Prong>> prongs;
    FindProngs(evt, i, prongFinder, vertices, prongs);
    for (unsigned int j = 0; j < prongs.size(); ++j) {
      fProng = j;
      if (!GoodProng(prongs[j])) continue;
      ++fNFits;
      try {
        rb::Track track(*prongs[j], 0);
        FitTrack(vertices[0], prongs[j], track);
        tracks->push_back(track);
        util::CreateAssn(*this, evt, *tracks, vertices[0], *trackVertex);
        util::CreateAssn(*this, evt, *tracks, slices[i], *trackSlice);
        ++fNTracks;
      }
      catch (const BPException& e) {
        ++fNFailed;
        e.Print();
        if (fFillExceptNt) FillExceptNt(evt.run(), evt.subRun(), evt.event(), e);
      }
    }
  }
  evt.put(std::move(tracks));
  evt.put(std::move(trackVertex));
  evt.put(std::move(trackSlice));
}

void BreakPoint::endJob()
{
  std::cout << "BreakPoint: " << fNTracks << " tracks from " << fNFits << " fits (" << fNFailed << " failed) in "
            << fNEvents << " events" << std::endl;
  if (fChi2PerDofX.empty()) return;
  auto median = [](std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
  };
  std::cout << "BreakPoint: median chi2/dof of the fitted tracks: x " << median(fChi2PerDofX) << ", y "
            << median(fChi2PerDofY) << std::endl;
}

// ---- diagnostics ----

void BreakPoint::DebugHitList(const HitList3D& hits, int which)
{
  TNtuple* nt = which == 0 ? Book(fHitList0Nt, "hits0", "Det Frame Hit List Debugging", "run:evt:trk:v:x:y:z:sx:sy:sz")
                           : Book(fHitList1Nt, "hits1", "Trk Frame Hit List Debugging", "run:evt:trk:v:x:y:z:sx:sy:sz");
  for (const Hit3D& h : hits) {
    const float row[10] = {float(fRun), float(fEvent), float(fProng), float(h.fView == geo::kX ? 0 : 1),
                           float(h.fX), float(h.fY), float(h.fZ), float(h.fSigX), float(h.fSigY), float(h.fSigZ)};
    nt->Fill(row);
  }
}

void BreakPoint::DebugScatSurf(const ScatteringSurfaces& surfaces)
{
  TNtuple* nt = Book(fScatSurfNt, "scat", "Scattering Surfaces", "run:evt:trk:s:sigalpha");
  for (unsigned int j = 0; j < surfaces.N(); ++j) {
    const float row[5] = {float(fRun), float(fEvent), float(fProng), float(surfaces.S(j)), float(surfaces.SigAlpha(j))};
    nt->Fill(row);
  }
}

void BreakPoint::DebugFitList(int which, const std::vector<double>& x, const std::vector<double>& y,
                              const std::vector<double>& z)
{
  TNtuple* nt = which == 0 ? Book(fFitList0Nt, "fit0", "fitted track - det. frame", "run:evt:trk:x:y:z")
                           : Book(fFitList1Nt, "fit1", "fitted track - track frame", "run:evt:trk:x:y:z");
  for (std::size_t k = 0; k < z.size(); ++k) {
    const float row[6] = {float(fRun), float(fEvent), float(fProng), float(x[k]), float(y[k]), float(z[k])};
    nt->Fill(row);
  }
}

void BreakPoint::LogResiduals(const HitList3D& trk, const ScatteringSurfaces& surfaces, const Lutz& fitX,
                              const Lutz& fitY, const double* alphaX, const double* alphaY)
{
  TNtuple* nt = Book(fResidNt, "resid", "resid", "run:evt:trk:m:sig:fit:w");
  const auto fill = [&](double m, double sig, double fit, double w) {
    const float row[7] = {float(fRun), float(fEvent), float(fProng), float(m), float(sig), float(fit), float(w)};
    nt->Fill(row);
  };
  for (const Hit3D& h : trk) {
    fill(h.fX, h.fSigX, fitX.X(h.fZ), h.fView == geo::kX ? 0 : 1);
    fill(h.fY, h.fSigY, fitY.X(h.fZ), h.fView == geo::kY ? 2 : 3);
  }
  for (unsigned int j = 0; j < surfaces.N(); ++j) {
    fill(0, surfaces.SigAlpha(j), alphaX[j], 4);
    fill(0, surfaces.SigAlpha(j), alphaY[j], 5);
  }
}

void BreakPoint::FillTrackNt(const HitList3D& hits, const Lutz& fitX, const Lutz& fitY, const Path& path)
{
  TNtuple* nt = Book(fTrackNt, "trks", "Track summary",
                     "run:evt:slice:trk:nhitx:nhity:x0:y0:z0:x1:y1:z1:l:p:theta:phi:chi2xh:chi2xa:chi2yh:chi2ya");
  unsigned int nx = 0, ny = 0;
  for (const Hit3D& h : hits) (h.fView == geo::kX ? nx : ny)++;
  double p = 0;
  path.MuonParams(0, nullptr, &p, nullptr, nullptr);
  const TVector3 d = path.fXYZ[1] - path.fXYZ[0];
  const double dz = d.Z() == 0 ? 1e-9 : d.Z();
  const double len = std::sqrt(d.X() * d.X() + d.Y() * d.Y() + dz * dz);
  // A zero first segment has no direction: store 0 rather than NaN.
  const double theta = len > 0 ? 180 * std::acos(dz / len) / kPi : 0;
  const double phi = 180 * std::atan2(d.Y(), d.X()) / kPi;
  const Hit3D& a = hits.front();
  const Hit3D& b = hits.back();
  const float row[20] = {float(fRun),   float(fEvent),        float(fSlice),         float(fProng),
                         float(nx),     float(ny),            float(a.fX),           float(a.fY),
                         float(a.fZ),   float(b.fX),          float(b.fY),           float(b.fZ),
                         float(path.Length()), float(p),      float(theta),          float(phi),
                         float(fitX.Chi2XI()), float(fitX.Chi2Beta()), float(fitY.Chi2XI()), float(fitY.Chi2Beta())};
  nt->Fill(row);
}

void BreakPoint::FillExceptNt(int run, int subrun, int event, BPException e)
{
  TNtuple* nt = Book(fExceptNt, "except", "Exception summary", "run:subrun:evt:slice:prong:flag:value");
  const float row[7] = {float(run),    float(subrun),  float(event),   float(fSlice),
                        float(fProng), float(e.fFlag), float(e.fValue)};
  nt->Fill(row);
}

}  // namespace bpfit

DEFINE_ART_MODULE(bpfit::BreakPoint)
