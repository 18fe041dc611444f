// trigfix::OnlineTracker (test support): for every space slice of "SliceLabel" with at least
// "MinHitsPerView" hits in each view, one three-dimensional onyxddt::Track3D from a straight line
// per view (perpendicular-distance fit in plane and cell, both in cm). Its hits are the slice hits
// within "MaxDistance" cm of their view's line; its end points, in (x-view cell, y-view cell,
// plane) units, are the cells of each view's first and last track hit along the line (ordered by
// increasing plane) and the first and last plane of the two views, so that the end cells are
// cells of hits, as an online tracker gives them. Puts the tracks, one hit list per
// track, the track -> hit list association and, under instance "SliceInstance", the slice -> track
// association.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "GeometryObjects/Geo.h"
#include "TriggerHits/DAQHit.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Core/PtrMaker.h"
#include "art/Framework/Principal/Event.h"
#include "canvas/Persistency/Common/Assns.h"
#include "fhiclcpp/ParameterSet.h"

namespace trigfix {

class OnlineTracker : public art::EDProducer {
public:
  explicit OnlineTracker(const fhicl::ParameterSet& p)
    : fSlices(p.get<std::string>("SliceLabel")),
      fAssnInstance(p.get<std::string>("SliceInstance", "slicetracks")),
      fMinHits(p.get<unsigned>("MinHitsPerView", 4)),
      fMaxDistance(p.get<double>("MaxDistance", 10))
  {
    produces<std::vector<onyxddt::Track3D>>();
    produces<std::vector<onyxddt::HitList>>();
    produces<art::Assns<onyxddt::Track3D, onyxddt::HitList>>();
    produces<art::Assns<onyxddt::HitList, onyxddt::Track3D>>(fAssnInstance);
  }
  void produce(art::Event& e) override;

private:
  static constexpr double kCellCM = 3.97, kPlaneCM = 6.654;

  /// One view's line, cell (cm) as a function of plane (cm).
  struct ViewLine {
    bool ok = false;
    double z1 = 0, v1 = 0, z2 = 0, v2 = 0;
    /// Position along the line, growing with the plane.
    double Along(double z, double v) const
    {
      const double sign = z2 > z1 ? 1 : -1;
      return sign * ((z - z1) * (z2 - z1) + (v - v1) * (v2 - v1));
    }
    double Distance(double z, double v) const
    {
      const double dz = z2 - z1, dv = v2 - v1;
      return std::abs(dv * (z - z1) - dz * (v - v1)) / std::hypot(dz, dv);
    }
  };
  ViewLine Fit(const onyxddt::HitList& slice, uint8_t view) const;

  std::string fSlices, fAssnInstance;
  unsigned fMinHits;
  double fMaxDistance;
};

OnlineTracker::ViewLine OnlineTracker::Fit(const onyxddt::HitList& slice, uint8_t view) const
{
  std::vector<double> z, v, w;
  for (const onyxddt::DAQHit& h : slice)
    if (h.View().val == view) {
      z.push_back(h.Plane().val * kPlaneCM);
      v.push_back(h.Cell().val * kCellCM);
      w.push_back(1);
    }
  ViewLine line;
  if (z.size() < fMinHits) return line;
  geo::LinFitMinDperp(z, v, w, &line.z1, &line.v1, &line.z2, &line.v2);
  line.ok = line.z2 != line.z1;  // a line across one plane gives no cell at other planes
  return line;
}

void OnlineTracker::produce(art::Event& e)
{
  const auto slices = e.getValidHandle<std::vector<onyxddt::HitList>>(fSlices);
  auto tracks = std::make_unique<std::vector<onyxddt::Track3D>>();
  auto trackHits = std::make_unique<std::vector<onyxddt::HitList>>();
  auto toHits = std::make_unique<art::Assns<onyxddt::Track3D, onyxddt::HitList>>();
  auto fromSlice = std::make_unique<art::Assns<onyxddt::HitList, onyxddt::Track3D>>();
  const art::PtrMaker<onyxddt::Track3D> trackPtr(e, *this);
  const art::PtrMaker<onyxddt::HitList> hitsPtr(e, *this);
  for (std::size_t s = 0; s < slices->size(); ++s) {
    const onyxddt::HitList& slice = (*slices)[s];
    const ViewLine x = Fit(slice, daqchannelmap::X_VIEW), y = Fit(slice, daqchannelmap::Y_VIEW);
    if (!x.ok || !y.ok) continue;
    onyxddt::HitList kept;
    // Per view, the first and last kept hit along the line's direction of increasing plane.
    const onyxddt::DAQHit* first[2] = {nullptr, nullptr};
    const onyxddt::DAQHit* last[2] = {nullptr, nullptr};
    double tFirst[2] = {0, 0}, tLast[2] = {0, 0};
    for (const onyxddt::DAQHit& h : slice) {
      const int v = h.View().val == daqchannelmap::X_VIEW ? 0 : 1;
      const ViewLine& line = v == 0 ? x : y;
      const double z = h.Plane().val * kPlaneCM, c = h.Cell().val * kCellCM;
      if (line.Distance(z, c) > fMaxDistance) continue;
      kept.push_back(h);
      const double t = line.Along(z, c);
      if (!first[v] || t < tFirst[v]) first[v] = &h, tFirst[v] = t;
      if (!last[v] || t > tLast[v]) last[v] = &h, tLast[v] = t;
    }
    if (!first[0] || !first[1]) continue;
    const double zLo = std::min(first[0]->Plane().val, first[1]->Plane().val);
    const double zHi = std::max(last[0]->Plane().val, last[1]->Plane().val);
    tracks->emplace_back(true, 0, TVector3(first[0]->Cell().val, first[1]->Cell().val, zLo),
                         TVector3(last[0]->Cell().val, last[1]->Cell().val, zHi));
    trackHits->push_back(std::move(kept));
    const std::size_t t = tracks->size() - 1;
    toHits->addSingle(trackPtr(t), hitsPtr(t));
    fromSlice->addSingle(art::Ptr<onyxddt::HitList>(slices, s), trackPtr(t));
  }
  e.put(std::move(tracks));
  e.put(std::move(trackHits));
  e.put(std::move(toHits));
  e.put(std::move(fromSlice), fAssnInstance);
}

}  // namespace trigfix

DEFINE_ART_MODULE(trigfix::OnlineTracker)
