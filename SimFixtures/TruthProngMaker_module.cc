// Stand-in of a vertex and prong finder, for simulated events only: per non-noise slice one
// rb::Vertex at the start of the eve of the particle that made most of the slice's hits, and
// one three-dimensional prong (rb::Track) per particle of code in "ProngPDGs" ([22]: photons;
// empty: every particle) with at least "MinHitsPerView" (2) hits in each view, made of the
// slice's hits of that particle and running straight through the detector box as the particle
// flies. Puts the vertices with Assns<rb::Vertex, rb::Cluster> and the prongs with
// Assns<rb::Track, rb::Vertex>.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Geometry/Geometry.h"
#include "MCCheater/BackTracker.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Track.h"
#include "RecoBase/Vertex.h"
#include "SimFixtures/func/StraightTrack.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Core/PtrMaker.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/Assns.h"
#include "fhiclcpp/ParameterSet.h"

namespace simfix {

class TruthProngMaker : public art::EDProducer {
public:
  explicit TruthProngMaker(const fhicl::ParameterSet& p)
    : fSliceLabel(p.get<std::string>("SliceLabel", "slicer")),
      fMinHitsPerView(p.get<unsigned>("MinHitsPerView", 2)),
      fProngPDGs(p.get<std::vector<int>>("ProngPDGs", {22}))
  {
    produces<std::vector<rb::Vertex>>();
    produces<art::Assns<rb::Vertex, rb::Cluster>>();
    produces<std::vector<rb::Track>>();
    produces<art::Assns<rb::Track, rb::Vertex>>();
  }

  void produce(art::Event& evt) override
  {
    auto vertices = std::make_unique<std::vector<rb::Vertex>>();
    auto vertexSlice = std::make_unique<art::Assns<rb::Vertex, rb::Cluster>>();
    auto prongs = std::make_unique<std::vector<rb::Track>>();
    auto prongVertex = std::make_unique<art::Assns<rb::Track, rb::Vertex>>();
    const art::PtrMaker<rb::Vertex> vertexPtr(evt, *this);
    const art::PtrMaker<rb::Track> prongPtr(evt, *this);
    cheat::BackTracker& bt = *art::ServiceHandle<cheat::BackTracker>();
    bt.Rebuild(evt);  // the truth of this event may be made by modules of this same path
    const sim::ParticleNavigator& nav = bt.ParticleNavigator();
    const Box box = DetectorBox(*art::ServiceHandle<geo::Geometry>());
    auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(fSliceLabel);
    for (std::size_t i = 0; i < slices->size(); ++i) {
      const rb::Cluster& slice = (*slices)[i];
      if (slice.IsNoise()) continue;
      std::map<int, art::PtrVector<rb::CellHit>> byParticle;
      for (const auto& hit : slice.AllCells())
        if (const sim::Particle* part = bt.HitToParticle(hit, true)) byParticle[part->TrackId()].push_back(hit);
      if (byParticle.empty()) continue;
      const auto most = std::max_element(byParticle.begin(), byParticle.end(),
                                         [](const auto& a, const auto& b) { return a.second.size() < b.second.size(); });
      const sim::Particle* eve = bt.TrackIDToParticle(nav.EveId(most->first));
      if (!eve) continue;
      const TVector3 v = eve->Position(0).Vect();
      vertices->emplace_back(v.X(), v.Y(), v.Z(), eve->T(0));
      const art::Ptr<rb::Vertex> vp = vertexPtr(vertices->size() - 1);
      vertexSlice->addSingle(vp, art::Ptr<rb::Cluster>(slices, i));

      for (const auto& [id, hits] : byParticle) {
        const sim::Particle* part = bt.TrackIDToParticle(id);
        if (!part || part->NumberTrajectoryPoints() < 2) continue;
        if (!fProngPDGs.empty() &&
            std::find(fProngPDGs.begin(), fProngPDGs.end(), part->PdgCode()) == fProngPDGs.end())
          continue;
        unsigned nx = 0, ny = 0;
        for (const auto& h : hits) (h->View() == geo::kX ? nx : ny) += 1;
        if (nx < fMinHitsPerView || ny < fMinHitsPerView) continue;
        TVector3 a = part->Position(0).Vect(), b = part->Position(int(part->NumberTrajectoryPoints()) - 1).Vect();
        if (!ClipToBox(box, a, b)) continue;
        rb::Track t(hits, a, (b - a).Unit(), id);
        t.AppendTrajectoryPoint(b);
        prongs->push_back(std::move(t));
        prongVertex->addSingle(prongPtr(prongs->size() - 1), vp);
      }
    }
    evt.put(std::move(vertices));
    evt.put(std::move(vertexSlice));
    evt.put(std::move(prongs));
    evt.put(std::move(prongVertex));
  }

private:
  std::string fSliceLabel;
  unsigned fMinHitsPerView;
  std::vector<int> fProngPDGs;
};

}  // namespace simfix

DEFINE_ART_MODULE(simfix::TruthProngMaker)
