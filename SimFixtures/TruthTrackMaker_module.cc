// Stand-in of a three-dimensional tracker, for simulated events only: per non-noise slice and
// particle with at least "MinHitsPerView" hits in each view, one rb::Track of the slice's hits the
// particle made most of, running straight from where the particle enters the detector box to
// where it leaves (fixture particles fly straight), with the association to its slice.
// "DirScale" (1) multiplies the stored direction, so a job can feed a direction that is not a
// unit vector to the track's users.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Geometry/Geometry.h"
#include "MCCheater/BackTracker.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Track.h"
#include "SimFixtures/func/StraightTrack.h"
#include "Utilities/AssociationUtil.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/Assns.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace simfix {

namespace {
// The track's direction as given: rb::Track itself stores a unit vector.
struct ScaledDirTrack : rb::Track {
  using rb::Track::Track;
  void ScaleDir(double f) { fDir *= f; }
};
}  // namespace

class TruthTrackMaker : public art::EDProducer {
public:
  explicit TruthTrackMaker(const fhicl::ParameterSet& p)
    : fSliceLabel(p.get<std::string>("SliceLabel", "slicer")),
      fMinHitsPerView(p.get<unsigned>("MinHitsPerView", 2)),
      fDirScale(p.get<double>("DirScale", 1))
  {
    produces<std::vector<rb::Track>>();
    produces<art::Assns<rb::Track, rb::Cluster>>();
  }

  void produce(art::Event& evt) override
  {
    auto tracks = std::make_unique<std::vector<rb::Track>>();
    auto assns = std::make_unique<art::Assns<rb::Track, rb::Cluster>>();
    cheat::BackTracker& bt = *art::ServiceHandle<cheat::BackTracker>();
    bt.Rebuild(evt);  // the truth of this event may be made by modules of this same path
    const geo::Geometry& geom = *art::ServiceHandle<geo::Geometry>();
    const Box box = DetectorBox(geom);
    auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(fSliceLabel);
    for (std::size_t i = 0; i < slices->size(); ++i) {
      const rb::Cluster& slice = (*slices)[i];
      if (slice.IsNoise()) continue;
      std::map<int, art::PtrVector<rb::CellHit>> byParticle;
      for (const auto& hit : slice.AllCells())
        if (const sim::Particle* part = bt.HitToParticle(hit, true)) byParticle[part->TrackId()].push_back(hit);
      for (const auto& [id, hits] : byParticle) {
        unsigned nx = 0, ny = 0;
        for (const auto& h : hits) (h->View() == geo::kX ? nx : ny) += 1;
        if (nx < fMinHitsPerView || ny < fMinHitsPerView) continue;
        const sim::Particle* part = bt.TrackIDToParticle(id);
        if (!part || part->NumberTrajectoryPoints() < 2) continue;
        TVector3 a = part->Position(0).Vect(), b = part->Position(int(part->NumberTrajectoryPoints()) - 1).Vect();
        if (!ClipToBox(box, a, b)) continue;
        const TVector3 dir = (b - a).Unit();
        ScaledDirTrack t(hits, a, dir, id);
        t.ScaleDir(fDirScale);
        t.AppendTrajectoryPoint(b);
        tracks->push_back(std::move(t));
        util::CreateAssn(*this, evt, *tracks, art::Ptr<rb::Cluster>(slices, i), *assns);
      }
    }
    evt.put(std::move(tracks));
    evt.put(std::move(assns));
  }

private:
  std::string fSliceLabel;
  unsigned fMinHitsPerView;
  double fDirScale;
};

}  // namespace simfix

DEFINE_ART_MODULE(simfix::TruthTrackMaker)
