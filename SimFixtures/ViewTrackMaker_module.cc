// Stand-in of the two-view tracker, for simulated events only: per non-noise slice, particle and
// view with at least "MinPlanes" planes, one 2-D track of the slice's hits of that view in which
// the particle deposits most, with one trajectory point per plane at the plane's PE-weighted mean
// coordinate, lowest plane first. Keys to break tracks for the merger: "BreakFraction" (split at
// a random plane, no hit lost), "BreakGap" (planes dropped at the split), "OneViewFraction" (the
// particle is tracked in one view only), "SharedHitAtBreak" (both pieces hold the split plane).
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "MCCheater/BackTracker.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Track.h"
#include "TRandom3.h"
#include "Utilities/AssociationUtil.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/Assns.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace simfix {

class ViewTrackMaker : public art::EDProducer {
public:
  explicit ViewTrackMaker(const fhicl::ParameterSet& p)
    : fSliceLabel(p.get<std::string>("SliceLabel", "slicer")),
      fMinPlanes(p.get<int>("MinPlanes", 2)),
      fBreakFraction(p.get<double>("BreakFraction", 0)),
      fBreakGap(p.get<int>("BreakGap", 0)),
      fOneViewFraction(p.get<double>("OneViewFraction", 0)),
      fSharedHitAtBreak(p.get<bool>("SharedHitAtBreak", false)),
      fRandom(p.get<unsigned>("Seed", 7))
  {
    const auto fraction = [](const char* key, double v) {
      if (!(v >= 0 && v <= 1))
        throw cet::exception("Configuration") << "ViewTrackMaker: \"" << key << "\" must lie in [0, 1]\n";
    };
    fraction("BreakFraction", fBreakFraction);
    fraction("OneViewFraction", fOneViewFraction);
    if (fMinPlanes < 1) throw cet::exception("Configuration") << "ViewTrackMaker: \"MinPlanes\" must be at least 1\n";
    if (fBreakGap < 0) throw cet::exception("Configuration") << "ViewTrackMaker: \"BreakGap\" must not be negative\n";
    produces<std::vector<rb::Track>>();
    produces<art::Assns<rb::Track, rb::Cluster>>();
  }

  void produce(art::Event& evt) override
  {
    auto tracks = std::make_unique<std::vector<rb::Track>>();
    auto assns = std::make_unique<art::Assns<rb::Track, rb::Cluster>>();
    cheat::BackTracker& bt = *art::ServiceHandle<cheat::BackTracker>();
    bt.Rebuild(evt);  // the truth of this event is made by modules of this same path
    const geo::Geometry& geom = *art::ServiceHandle<geo::Geometry>();
    auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(fSliceLabel);
    for (std::size_t i = 0; i < slices->size(); ++i) {
      const rb::Cluster& slice = (*slices)[i];
      if (slice.IsNoise()) continue;
      // (track id, view) -> plane -> hits
      std::map<std::pair<int, int>, std::map<unsigned, std::vector<art::Ptr<rb::CellHit>>>> groups;
      for (const auto& hit : slice.AllCells()) {
        const sim::Particle* part = bt.HitToParticle(hit, true);
        if (!part) continue;
        groups[{part->TrackId(), static_cast<int>(geom.Plane(hit->Plane())->View())}][hit->Plane()].push_back(hit);
      }
      std::map<int, int> skipView;  // track id -> view left out
      for (auto& [key, planes] : groups) {
        const auto [id, viewInt] = key;
        const auto view = static_cast<geo::View_t>(viewInt);
        if (static_cast<int>(planes.size()) < fMinPlanes) continue;
        if (!skipView.count(id)) skipView[id] = fRandom.Uniform() < fOneViewFraction ? (fRandom.Uniform() < 0.5 ? 0 : 1) : -1;
        if (skipView[id] == viewInt) continue;
        std::vector<std::pair<unsigned, std::vector<art::Ptr<rb::CellHit>>>> byPlane(planes.begin(), planes.end());
        if (byPlane.size() >= 4 && fRandom.Uniform() < fBreakFraction) {
          const std::size_t split = 2 + static_cast<std::size_t>(fRandom.Integer(static_cast<unsigned>(byPlane.size() - 3)));
          const std::size_t gap = std::min<std::size_t>(static_cast<std::size_t>(fBreakGap), byPlane.size() - split - 1);
          Put(evt, geom, view, id, {byPlane.begin(), byPlane.begin() + static_cast<long>(split + (fSharedHitAtBreak ? 1 : 0))},
              slices, i, *tracks, *assns);
          Put(evt, geom, view, id, {byPlane.begin() + static_cast<long>(split + gap), byPlane.end()}, slices, i, *tracks,
              *assns);
        }
        else {
          Put(evt, geom, view, id, byPlane, slices, i, *tracks, *assns);
        }
      }
    }
    evt.put(std::move(tracks));
    evt.put(std::move(assns));
  }

private:
  using PlaneHits = std::vector<std::pair<unsigned, std::vector<art::Ptr<rb::CellHit>>>>;

  void Put(art::Event& evt, const geo::Geometry& geom, geo::View_t view, int id, const PlaneHits& planes,
           const art::ValidHandle<std::vector<rb::Cluster>>& slices, std::size_t slice, std::vector<rb::Track>& tracks,
           art::Assns<rb::Track, rb::Cluster>& assns)
  {
    if (planes.empty()) return;
    std::vector<art::Ptr<rb::CellHit>> hits;
    std::vector<std::pair<double, double>> pts;  // (v, z) per plane
    for (const auto& [plane, list] : planes) {
      double sv = 0, sz = 0, sw = 0, uv = 0, uz = 0;
      for (const auto& hit : list) {
        hits.push_back(hit);
        double c[3];
        geom.Plane(plane)->Cell(hit->Cell())->GetCenter(c);
        const double w = hit->PE(), v = view == geo::kY ? c[1] : c[0];
        sv += w * v, sz += w * c[2], sw += w;
        uv += v, uz += c[2];
      }
      // Hits without PE still place the point (unweighted).
      pts.emplace_back(sw > 0 ? sv / sw : uv / list.size(), sw > 0 ? sz / sw : uz / list.size());
    }
    const double dv = pts.size() > 1 ? pts[1].first - pts[0].first : 0;
    const double dz = pts.size() > 1 ? pts[1].second - pts[0].second : 1;
    rb::Track t(hits, view, pts[0].first, pts[0].second, dv, dz, id);
    for (std::size_t k = 1; k < pts.size(); ++k) t.AppendTrajectoryPoint(pts[k].first, pts[k].second);
    tracks.push_back(std::move(t));
    util::CreateAssn(*this, evt, tracks, art::Ptr<rb::Cluster>(slices, slice), assns);
  }

  std::string fSliceLabel;
  int fMinPlanes;
  double fBreakFraction;
  int fBreakGap;
  double fOneViewFraction;
  bool fSharedHitAtBreak;
  TRandom3 fRandom;
};

}  // namespace simfix

DEFINE_ART_MODULE(simfix::ViewTrackMaker)
