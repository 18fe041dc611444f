// Michel electrons per slice: noise-slice hits that come a set delay after a slice, are bright
// enough and lie next to one of the slice's same-view hits, grouped into me::SliceMEFCluster
// records associated with the slice.
#include <algorithm>
#include <iostream>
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
  // Nearest same-view hit of the slice (10000 when the slice has none in that view).
  float NearestSameView(const art::Ptr<rb::CellHit>& hit, const rb::Cluster& slice) const;

  std::string slicerName, hitName;
  double DistanceCut, LowerTimeCut, UpperTimeCut, EnergyCut;
  art::ServiceHandle<geo::Geometry> fGeom;
};

SliceMEF::SliceMEF(const fhicl::ParameterSet& p)
  : slicerName(p.get<std::string>("SlicerInput")), hitName(p.get<std::string>("HitInput")),
    DistanceCut(p.get<double>("MinDistCut")), LowerTimeCut(p.get<double>("MinTimeDelayCut")),
    UpperTimeCut(p.get<double>("MaxTimeDelayCut")), EnergyCut(p.get<double>("MinPECut"))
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

float SliceMEF::NearestSameView(const art::Ptr<rb::CellHit>& hit, const rb::Cluster& slice) const
{
  float best = 10000;
  const geo::View_t v = hit->View();
  for (unsigned int k = 0; k < slice.NCell(v); ++k) best = std::min(best, HitToHitDistance(hit, slice.Cell(v, k)));
  return best;
}

int SliceMEF::nSlcMatches(const art::Ptr<rb::CellHit>& hit, const art::Handle<std::vector<rb::Cluster>>& slices) const
{
  int n = 0;
  for (const rb::Cluster& s : *slices)
    if (!s.IsNoise() && NearestSameView(hit, s) < DistanceCut) ++n;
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

  for (std::size_t i = 0; i < slcs.size(); ++i) {
    const rb::Cluster& slice = slcs[i];
    if (slice.IsNoise() || slice.NCell() == 0) continue;
    const double T = slice.MeanTNS(rb::kByEnergy);

    std::vector<art::Ptr<rb::CellHit>> selected;
    for (const art::Ptr<rb::CellHit>& h : candidates) {
      const double dt = double(h->TNS()) - T;
      if (dt < LowerTimeCut || dt > UpperTimeCut || h->PE() < EnergyCut) continue;
      if (NearestSameView(h, slice) <= DistanceCut) selected.push_back(h);
    }

    for (const std::vector<art::Ptr<rb::CellHit>>& group : Clusterer(selected)) {
      SliceMEFCluster c;
      int matches = 0;
      float dist = 10000;
      for (const art::Ptr<rb::CellHit>& h : group) {
        c.Add(h, 1);
        matches = std::max(matches, nSlcMatches(h, slices));
        for (unsigned int k = 0; k < slice.NCell(); ++k) dist = std::min(dist, HitToHitDistance(h, slice.Cell(k)));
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
