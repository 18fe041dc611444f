// Test analyzer of the discrete tracker's jobs: prints what the tracker and the view merger put,
// one line per product count, track and vertex, for the job tests' expectation files. Tracks are
// reached from the slices through FindManyP, so every association is resolved; an association
// out of track order, or one not naming a slice of "SliceLabel", ends the job.
#include <cstdio>
#include <string>
#include <vector>

#include "RecoBase/Cluster.h"
#include "RecoBase/Track.h"
#include "RecoBase/Vertex.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "canvas/Persistency/Common/Assns.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace dt {

class DiscreteTrackCheck : public art::EDAnalyzer {
public:
  explicit DiscreteTrackCheck(const fhicl::ParameterSet& p)
    : art::EDAnalyzer(p),
      fSliceLabel(p.get<std::string>("SliceLabel")),
      fTrackLabel(p.get<std::string>("TrackLabel")),
      fDebugInstances(p.get<bool>("DebugInstances", true))
  {
  }

  void analyze(const art::Event& evt) override
  {
    const int e = static_cast<int>(evt.event());
    auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(fSliceLabel);
    auto tracks = evt.getValidHandle<std::vector<rb::Track>>(fTrackLabel);
    auto vertices = evt.getValidHandle<std::vector<rb::Vertex>>(fTrackLabel);
    auto assns = evt.getValidHandle<art::Assns<rb::Track, rb::Cluster>>(fTrackLabel);
    std::printf("check %s: event %d: tracks %zu vertices %zu assns %zu", fTrackLabel.c_str(), e, tracks->size(),
                vertices->size(), assns->size());
    if (fDebugInstances) {
      for (const char* inst : {"seeds", "unspliced", "chains"})
        std::printf(" %s %zu", inst, evt.getValidHandle<std::vector<rb::Track>>(art::InputTag(fTrackLabel, inst))->size());
    }
    std::printf("\n");

    for (std::size_t i = 0; i < assns->size(); ++i) {
      const auto& pair = (*assns)[i];
      if (pair.first.key() != i)
        throw cet::exception("DiscreteTrackCheck") << "association " << i << " names track " << pair.first.key();
    }
    // Each track once, from its slice.
    const art::FindManyP<rb::Track> fmp(slices, evt, fTrackLabel);
    std::vector<int> sliceOf(tracks->size(), -1);
    for (std::size_t s = 0; s < slices->size(); ++s)
      for (const art::Ptr<rb::Track>& t : fmp.at(s)) sliceOf.at(t.key()) = static_cast<int>(s);
    for (std::size_t i = 0; i < tracks->size(); ++i) {
      const rb::Track& t = (*tracks)[i];
      const char view = t.View() == geo::kX ? 'x' : t.View() == geo::kY ? 'y' : '3';
      const TVector3 a = t.Start(), b = t.Stop();
      std::printf("check %s: event %d: track %zu view %c slice %d cells %u (x %u y %u) planes %u-%u points %u "
                  "start (%.1f, %.1f, %.1f) stop (%.1f, %.1f, %.1f)\n",
                  fTrackLabel.c_str(), e, i, view, sliceOf[i], t.NCell(), t.NXCell(), t.NYCell(), t.MinPlane(),
                  t.MaxPlane(), static_cast<unsigned int>(t.NTrajectoryPoints()), a.X(), a.Y(), a.Z(), b.X(), b.Y(), b.Z());
    }
    for (std::size_t i = 0; i < vertices->size(); ++i) {
      const rb::Vertex& v = (*vertices)[i];
      std::printf("check %s: event %d: vertex %zu (%.1f, %.1f, %.1f)\n", fTrackLabel.c_str(), e, i, v.GetX(), v.GetY(),
                  v.GetZ());
    }
    std::fflush(stdout);
  }

private:
  std::string fSliceLabel, fTrackLabel;
  bool fDebugInstances;
};

}  // namespace dt

DEFINE_ART_MODULE(dt::DiscreteTrackCheck)
