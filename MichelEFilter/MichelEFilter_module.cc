// Michel electrons at track ends: for both ends of every two-view track, the delayed, compact
// burst of hits near the end becomes a me::MichelECluster associated with its track and with the
// slice of its most intense hit (null when no slice holds it). Optionally keeps only events with
// at least one cluster.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "MichelEFilter/MichelECluster.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Track.h"
#include "Utilities/AssociationUtil.h"
#include "Utilities/func/MathUtil.h"
#include "art/Framework/Core/EDFilter.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/Assns.h"
#include "fhiclcpp/ParameterSet.h"

namespace me {

class MichelEFilter : public art::EDFilter {
public:
  explicit MichelEFilter(const fhicl::ParameterSet& p);
  void reconfigure(const fhicl::ParameterSet& p) override;
  bool filter(art::Event& evt) override;
  void endJob() override;

  /// Distance of the hit's cell centre from p; the coordinate the hit's view does not measure
  /// (or one of p's that is exactly 0) never adds to it.
  double CellDis(art::Ptr<rb::CellHit> hit, TVector3 p) const;

private:
  static double CellDisFrom(const TVector3& centre, geo::View_t view, const TVector3& p);
  // Cell centre of a hit, cached per event for hits of this event's hit product (the windows of
  // nearby track ends share most of their hits, and the geometry lookup dominates otherwise).
  const TVector3& Centre(const art::Ptr<rb::CellHit>& hit);
  art::ProductID fCentreID;
  std::vector<TVector3> fCentres;
  std::vector<char> fHaveCentre;
  TVector3 fScratch;
  // Lowest |z - zEnd| any cell centre of the plane can have: a hit of a plane whose cells all lie
  // farther along z than the cut cannot pass it, so its centre is never looked up.
  double PlaneZGap(unsigned int plane, double z);
  std::vector<double> fPlaneZMin, fPlaneZMax;  // cell-centre z range per plane, filled on first use
  double fTimeUpper1 = 0, fTimeLower1 = 0, fTimeUpper2 = 0, fTimeLower2 = 0, fDistMuon = 0, fDistMichel = 0;
  bool fPrint = false, fApplyEventFilter = false;
  std::string fTrackLabel, fTrackInstLabel, fSliceLabel, fCellHitLabel;
  int N_event = 0, N_track = 0, N_stopper = 0, N_bothend = 0, N_oneend = 0;
  art::ServiceHandle<geo::Geometry> fGeom;
};

MichelEFilter::MichelEFilter(const fhicl::ParameterSet& p)
{
  produces<std::vector<MichelECluster>>();
  produces<art::Assns<MichelECluster, rb::Cluster>>();
  produces<art::Assns<MichelECluster, rb::Track>>();
  reconfigure(p);
}

void MichelEFilter::reconfigure(const fhicl::ParameterSet& p)
{
  fTimeUpper1 = p.get<float>("time1_u");
  fTimeLower1 = p.get<float>("time1_l");
  fTimeUpper2 = p.get<float>("time2_u");
  fTimeLower2 = p.get<float>("time2_l");
  fDistMuon = p.get<float>("dis1");
  fDistMichel = p.get<float>("dis2");
  fPrint = p.get<bool>("print");
  fTrackLabel = p.get<std::string>("TrackLabel");
  fTrackInstLabel = p.get<std::string>("TrackInstLabel");
  fSliceLabel = p.get<std::string>("SlicerLabel");
  fCellHitLabel = p.get<std::string>("CellHit");
  fApplyEventFilter = p.get<bool>("ApplyEventFilter");
}

double MichelEFilter::CellDis(art::Ptr<rb::CellHit> hit, TVector3 p) const
{
  TVector3 c;
  fGeom->Plane(hit->Plane())->Cell(hit->Cell())->GetCenter(c);
  return CellDisFrom(c, hit->View(), p);
}

double MichelEFilter::CellDisFrom(const TVector3& c, geo::View_t view, const TVector3& p)
{
  double x = c.X(), y = c.Y();
  if (view == geo::kY || p.X() == 0) x = p.X();
  if (view == geo::kX || p.Y() == 0) y = p.Y();
  return util::pythag(x - p.X(), y - p.Y(), c.Z() - p.Z());
}

double MichelEFilter::PlaneZGap(unsigned int plane, double z)
{
  if (plane >= fPlaneZMin.size()) {
    fPlaneZMin.resize(plane + 1, 1);
    fPlaneZMax.resize(plane + 1, 0);  // min > max: not filled yet
  }
  if (fPlaneZMin[plane] > fPlaneZMax[plane]) {
    const geo::PlaneGeo* p = fGeom->Plane(plane);
    double lo = 1e30, hi = -1e30;
    for (unsigned int c = 0; c < p->Ncells(); ++c) {
      TVector3 xyz;
      p->Cell(int(c))->GetCenter(xyz);
      lo = std::min(lo, xyz.Z());
      hi = std::max(hi, xyz.Z());
    }
    fPlaneZMin[plane] = lo;
    fPlaneZMax[plane] = hi;
  }
  return std::max({0.0, fPlaneZMin[plane] - z, z - fPlaneZMax[plane]});
}

const TVector3& MichelEFilter::Centre(const art::Ptr<rb::CellHit>& hit)
{
  TVector3* c = &fScratch;
  if (hit.id() == fCentreID && hit.key() < fCentres.size()) {
    c = &fCentres[hit.key()];
    if (fHaveCentre[hit.key()]) return *c;
    fHaveCentre[hit.key()] = 1;
  }
  fGeom->Plane(hit->Plane())->Cell(hit->Cell())->GetCenter(*c);
  return *c;
}

bool MichelEFilter::filter(art::Event& evt)
{
  ++N_event;
  art::Handle<std::vector<rb::Track>> tracks;
  art::Handle<std::vector<rb::Cluster>> slices;
  art::Handle<std::vector<rb::CellHit>> hits;
  try { evt.getByLabel(fTrackLabel, fTrackInstLabel, tracks); } catch (...) { std::cout << "Could not get a track " << std::endl; }
  try { evt.getByLabel(fSliceLabel, slices); } catch (...) { std::cout << "Could not get a slice " << std::endl; }
  try { evt.getByLabel(fCellHitLabel, hits); } catch (...) { std::cout << "Could not get a cellhit " << std::endl; }

  // One time sort per event; each end then bisects for its window.
  std::vector<art::Ptr<rb::CellHit>> sorted;
  sorted.reserve(hits->size());
  for (std::size_t i = 0; i < hits->size(); ++i) sorted.emplace_back(hits, i);
  rb::SortByTime(sorted);
  fCentreID = hits.id();
  fCentres.assign(hits->size(), TVector3());
  fHaveCentre.assign(hits->size(), 0);

  // First slice (product order, noise slice included) holding each hit of the hit product.
  std::vector<int> firstSlice(hits->size(), -1);
  const art::ProductID hitsID = hits.id();
  for (std::size_t s = slices->size(); s-- > 0;) {
    const rb::Cluster& slc = (*slices)[s];
    for (unsigned int k = 0; k < slc.NCell(); ++k) {
      const art::Ptr<rb::CellHit> h = slc.Cell(k);
      if (h.id() == hitsID && h.key() < firstSlice.size()) firstSlice[h.key()] = int(s);
    }
  }

  auto clusters = std::make_unique<std::vector<MichelECluster>>();
  auto slcAssns = std::make_unique<art::Assns<MichelECluster, rb::Cluster>>();
  auto trkAssns = std::make_unique<art::Assns<MichelECluster, rb::Track>>();

  for (std::size_t t = 0; t < tracks->size(); ++t) {
    const rb::Track& track = (*tracks)[t];
    if (!track.Is3D() || track.NCell() == 0) continue;  // a mean time needs hits
    ++N_track;
    const art::Ptr<rb::Track> trackPtr(tracks, t);
    const double T = track.MeanTNS(rb::kByEnergy);
    int nStored = 0;
    for (int end = 0; end < 2; ++end) {
      const TVector3 endPoint = end == 0 ? track.Start() : track.Stop();
      MichelECluster cluster;
      std::vector<art::Ptr<rb::CellHit>> candidates;
      double maxPE = 0, maxTime = 0;
      TVector3 maxPos(0, 0, 0);
      art::Ptr<rb::CellHit> maxHit;
      if (fPrint) {
        std::cout << std::string(85, '*') << "\n"
                  << "event: " << evt.id().event() << " track #:" << t << " endpoint #:" << end << "\n"
                  << "Track stop at: (" << endPoint.X() << ", " << endPoint.Y() << ", " << endPoint.Z() << ")\n"
                  << "track mean time:" << T << "\n";
      }

      const double lo = T + fTimeLower1, hi = T + fTimeUpper1;
      const auto first = std::lower_bound(sorted.begin(), sorted.end(), lo,
                                          [](const art::Ptr<rb::CellHit>& h, double v) { return double(h->TNS()) < v; });
      const auto last = std::upper_bound(first, sorted.end(), hi,
                                         [](double v, const art::Ptr<rb::CellHit>& h) { return v < double(h->TNS()); });
      for (auto it = first; it != last; ++it) {
        if (PlaneZGap((*it)->Plane(), endPoint.Z()) > fDistMuon + 1e-6) continue;  // margin: rounding of d
        const double d = CellDisFrom(Centre(*it), (*it)->View(), endPoint);
        if (!(d < fDistMuon)) continue;
        candidates.push_back(*it);
        if (fPrint)
          std::cout << "\n In CellHit Loop one and pass the first set of cuts. cellhit #:" << (it - first) << "\n"
                    << "distance from the end of the track: " << d << "  cellhit TNS: " << (*it)->TNS()
                    << " DeltaT: " << (*it)->TNS() - T << "\n";
        if ((*it)->PE() > maxPE) {
          maxPE = (*it)->PE();
          maxTime = (*it)->TNS();
          maxPos = Centre(*it);
          maxHit = *it;
        }
      }

      art::Ptr<rb::Cluster> slicePtr;
      if (maxHit.isNonnull() && maxHit.id() == hitsID && maxHit.key() < firstSlice.size() &&
          firstSlice[maxHit.key()] >= 0)
        slicePtr = art::Ptr<rb::Cluster>(slices, firstSlice[maxHit.key()]);

      for (const art::Ptr<rb::CellHit>& c : candidates) {
        if (fPrint)
          std::cout << "\n In cellhit loop two and pass the second set of cuts!! me cellhit list size: "
                    << candidates.size() << "\n";
        const TVector3& pos = Centre(c);
        const int dz = static_cast<int>(std::fabs(pos.Z() - maxPos.Z()));
        if (c->TNS() > maxTime - fTimeLower2 && c->TNS() < maxTime + fTimeUpper2 && dz < fDistMichel) {
          cluster.Add(c, 1);
          if (fPrint) std::cout << "michel e. dist: " << dz << "  TNS:" << c->TNS() << "\n";
        }
      }
      if (fPrint)
        std::cout << "\nCluster Loop!!  Num of michel:" << cluster.NCell() << "  X view: " << cluster.NXCell()
                  << " Y view:" << cluster.NYCell() << "\n";

      if (cluster.NCell() > 1 && cluster.NXCell() > 0 && cluster.NYCell() > 0) {
        cluster.SetParentTrack(trackPtr);
        if (fPrint)
          std::cout << "filling me object: \n PE: " << cluster.TotalPE() << " GeV: " << cluster.TotalGeV()
                    << "\nDeltaT: " << maxTime - T << " N_ch: " << cluster.NCell() << "\n";
        clusters->push_back(cluster);
        util::CreateAssn(*this, evt, *clusters, trackPtr, *trkAssns);
        util::CreateAssn(*this, evt, *clusters, slicePtr, *slcAssns);
        ++N_stopper;
        ++nStored;
      }
    }
    if (nStored == 2) ++N_bothend;
    if (nStored == 1) ++N_oneend;
  }

  const bool pass = !clusters->empty() || !fApplyEventFilter;
  evt.put(std::move(clusters));
  evt.put(std::move(trkAssns));
  evt.put(std::move(slcAssns));
  return pass;
}

void MichelEFilter::endJob()
{
  std::cout << "Total events : " << N_event << "\n"
            << "Total tracks: " << N_track << "\n"
            << "Total stopper muon tracks: " << N_stopper << "\n"
            << "Both-end-Michel tracks: " << N_bothend << "\n"
            << "one-end-michel track:" << N_oneend << "\n"
            << std::endl;
}

}  // namespace me

DEFINE_ART_MODULE(me::MichelEFilter)
