// Michel electrons per slice: noise-slice hits that come a set delay after a slice, are bright
// enough and lie next to one of the slice's same-view hits, grouped into me::SliceMEFCluster
// records associated with the slice.
#include <algorithm>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "MichelEFilter/SliceMEFCluster.h"
#include "MichelEFilter/func/MichelGrouping.h"
#include "RecoBase/Cluster.h"
#include "Utilities/AssociationUtil.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/Assns.h"
#include "fhiclcpp/ParameterSet.h"

namespace me {

class SliceMEF : public art::EDProducer {
public:
  explicit SliceMEF(const fhicl::ParameterSet& p);
  void produce(art::Event& evt) override;

  std::vector<std::vector<art::Ptr<rb::CellHit>>> Clusterer(const std::vector<art::Ptr<rb::CellHit>>& hits) const;
  float HitToHitDistance(const art::Ptr<rb::CellHit>& a, const art::Ptr<rb::CellHit>& b) const;
  int nSlcMatches(const art::Ptr<rb::CellHit>& hit, const art::Handle<std::vector<rb::Cluster>>& slices) const;

private:
  // A slice's cell centres per view, bucketed by plane with each bucket's z range, so a nearest-
  // hit search skips the planes that cannot hold a nearer hit (same answer as the plain loop).
  struct PlaneBucket {
    double zmin, zmax;
    std::vector<TVector3> centres;
  };
  struct SliceCentres {
    std::vector<PlaneBucket> view[2];
  };
  SliceCentres Centres(const rb::Cluster& slice) const;
  TVector3 Centre(const rb::CellHit& hit) const;
  // Nearest same-view hit of the slice (10000 when the slice has none in that view).
  float NearestSameView(const TVector3& centre, bool isX, const SliceCentres& slice) const;
  // Nearest same-view hit of slice s: the bucketed search, or the plain loop over every hit pair.
  float Nearest(const art::Ptr<rb::CellHit>& hit, const TVector3& centre, std::size_t s) const;

  std::string slicerName, hitName;
  double DistanceCut, LowerTimeCut, UpperTimeCut, EnergyCut;
  bool fPlainSearch;  // every hit pair measured (the reference the bucketed search must match)
  const std::vector<rb::Cluster>* fSlices = nullptr;  // this event's
  art::ServiceHandle<geo::Geometry> fGeom;
  std::vector<SliceCentres> fCentres;  // of this event's slices, by index
};

SliceMEF::SliceMEF(const fhicl::ParameterSet& p)
  : slicerName(p.get<std::string>("SlicerInput")), hitName(p.get<std::string>("HitInput")),
    DistanceCut(p.get<double>("MinDistCut")), LowerTimeCut(p.get<double>("MinTimeDelayCut")),
    UpperTimeCut(p.get<double>("MaxTimeDelayCut")), EnergyCut(p.get<double>("MinPECut")),
    fPlainSearch(p.get<bool>("PlainSearch", false))
{
  produces<std::vector<SliceMEFCluster>>();
  produces<art::Assns<SliceMEFCluster, rb::Cluster>>();
}

float SliceMEF::HitToHitDistance(const art::Ptr<rb::CellHit>& a, const art::Ptr<rb::CellHit>& b) const
{
  if (a->View() != b->View()) return 1e6f;
  TVector3 ca, cb;
  fGeom->Plane(a->Plane())->Cell(a->Cell())->GetCenter(ca);
  fGeom->Plane(b->Plane())->Cell(b->Cell())->GetCenter(cb);
  return static_cast<float>((ca - cb).Mag());
}

TVector3 SliceMEF::Centre(const rb::CellHit& hit) const
{
  TVector3 c;
  fGeom->Plane(hit.Plane())->Cell(hit.Cell())->GetCenter(c);
  return c;
}

SliceMEF::SliceCentres SliceMEF::Centres(const rb::Cluster& slice) const
{
  SliceCentres out;
  for (int v = 0; v < 2; ++v) {
    const geo::View_t view = v == 0 ? geo::kX : geo::kY;
    std::map<unsigned int, PlaneBucket> byPlane;
    for (unsigned int k = 0; k < slice.NCell(view); ++k) {
      const art::Ptr<rb::CellHit> h = slice.Cell(view, k);
      const TVector3 c = Centre(*h);
      auto [it, fresh] = byPlane.try_emplace(h->Plane(), PlaneBucket{c.Z(), c.Z(), {}});
      it->second.zmin = std::min(it->second.zmin, c.Z());
      it->second.zmax = std::max(it->second.zmax, c.Z());
      it->second.centres.push_back(c);
    }
    for (auto& [plane, b] : byPlane) out.view[v].push_back(std::move(b));
  }
  return out;
}

float SliceMEF::NearestSameView(const TVector3& c, bool isX, const SliceCentres& slice) const
{
  float best = 10000;
  const std::vector<PlaneBucket>& buckets = slice.view[isX ? 0 : 1];
  auto visit = [&](const PlaneBucket& b) {
    for (const TVector3& o : b.centres) best = std::min(best, static_cast<float>((c - o).Mag()));
  };
  // Buckets are in plane order, so their z ranges increase: start at the hit's z and walk out on
  // both sides until a bucket's z range is no nearer than the best distance (no hit beyond it can
  // be nearer either, so the minimum is that of the plain loop).
  const auto mid = std::lower_bound(buckets.begin(), buckets.end(), c.Z(),
                                    [](const PlaneBucket& b, double z) { return b.zmax < z; });
  for (auto it = mid; it != buckets.end() && !(it->zmin - c.Z() >= best); ++it) visit(*it);
  for (auto it = mid; it != buckets.begin();) {
    --it;
    if (c.Z() - it->zmax >= best) break;
    visit(*it);
  }
  return best;
}

float SliceMEF::Nearest(const art::Ptr<rb::CellHit>& hit, const TVector3& centre, std::size_t s) const
{
  if (!fPlainSearch) return NearestSameView(centre, hit->View() == geo::kX, fCentres[s]);
  // Hits of the other view are 1e6 away, beyond the start value.
  float best = 10000;
  const rb::Cluster& slice = (*fSlices)[s];
  for (unsigned int k = 0; k < slice.NCell(); ++k) best = std::min(best, HitToHitDistance(hit, slice.Cell(k)));
  return best;
}

int SliceMEF::nSlcMatches(const art::Ptr<rb::CellHit>& hit, const art::Handle<std::vector<rb::Cluster>>& slices) const
{
  int n = 0;
  const TVector3 c = Centre(*hit);
  for (std::size_t s = 0; s < slices->size(); ++s)
    if (!(*slices)[s].IsNoise() && Nearest(hit, c, s) < DistanceCut) ++n;
  return n;
}

std::vector<std::vector<art::Ptr<rb::CellHit>>> SliceMEF::Clusterer(const std::vector<art::Ptr<rb::CellHit>>& hits) const
{
  std::vector<GroupHit> g;
  g.reserve(hits.size());
  for (const art::Ptr<rb::CellHit>& h : hits) g.push_back({h->TNS(), h->Plane(), h->Cell(), h->View() == geo::kX});
  std::vector<std::vector<art::Ptr<rb::CellHit>>> out;
  for (const std::vector<std::size_t>& idx : GroupHits(g)) {
    out.emplace_back();
    for (std::size_t i : idx) out.back().push_back(hits[i]);
  }
  return out;
}

void SliceMEF::produce(art::Event& evt)
{
  auto clusters = std::make_unique<std::vector<SliceMEFCluster>>();
  auto assns = std::make_unique<art::Assns<SliceMEFCluster, rb::Cluster>>();

  art::Handle<std::vector<rb::Cluster>> slices;
  evt.getByLabel(slicerName, slices);
  const std::vector<rb::Cluster>& slcs = *slices;
  if (slcs.size() < 2) {
    std::cout << "Error: Too Few Slices in Event" << std::endl;
    // Empty products still go in, so later readers find them.
    evt.put(std::move(clusters));
    evt.put(std::move(assns));
    return;
  }

  std::size_t noise = 0;
  for (std::size_t i = 0; i < slcs.size(); ++i)
    if (slcs[i].IsNoise()) noise = i;
  const art::PtrVector<rb::CellHit> noiseCells = slcs[noise].AllCells();
  std::vector<art::Ptr<rb::CellHit>> candidates(noiseCells.begin(), noiseCells.end());
  rb::SortByPlane(candidates);
  std::vector<TVector3> candidateCentres;
  candidateCentres.reserve(candidates.size());
  for (const art::Ptr<rb::CellHit>& h : candidates) candidateCentres.push_back(Centre(*h));

  fSlices = &slcs;
  fCentres.clear();
  for (const rb::Cluster& s : slcs) fCentres.push_back(s.IsNoise() ? SliceCentres() : Centres(s));

  for (std::size_t i = 0; i < slcs.size(); ++i) {
    const rb::Cluster& slice = slcs[i];
    if (slice.IsNoise() || slice.NCell() == 0) continue;
    const double T = slice.MeanTNS(rb::kByEnergy);

    std::vector<art::Ptr<rb::CellHit>> selected;
    for (std::size_t k = 0; k < candidates.size(); ++k) {
      const art::Ptr<rb::CellHit>& h = candidates[k];
      const double dt = double(h->TNS()) - T;
      if (dt < LowerTimeCut || dt > UpperTimeCut || h->PE() < EnergyCut) continue;
      if (Nearest(h, candidateCentres[k], i) <= DistanceCut) selected.push_back(h);
    }

    for (const std::vector<art::Ptr<rb::CellHit>>& group : Clusterer(selected)) {
      SliceMEFCluster c;
      int matches = 0;
      float dist = 10000;
      for (const art::Ptr<rb::CellHit>& h : group) {
        c.Add(h, 1);
        matches = std::max(matches, nSlcMatches(h, slices));
        // Hits of the other view are 1e6 away, beyond the start value: the same-view nearest is it.
        dist = std::min(dist, Nearest(h, Centre(*h), i));
      }
      c.SetNSlcMatches(matches);
      c.SetDistToSlc(dist);
      c.SetDeltaT(double(group.front()->TNS()) - T);
      clusters->push_back(c);
      util::CreateAssn(*this, evt, *clusters, art::Ptr<rb::Cluster>(slices, i), *assns);
    }
  }

  evt.put(std::move(clusters));
  evt.put(std::move(assns));
}

}  // namespace me

DEFINE_ART_MODULE(me::SliceMEF)
