// Associates the tracks, prongs and vertices of an event with its slices: a track or prong goes
// to the slice holding its first hit, a vertex to the first non-noise slice whose hit-time range
// holds the vertex time, or to the noise slice when none does (the noise slice spans the readout
// and would otherwise take every vertex). Objects matching no slice get no association.
#include <memory>
#include <string>
#include <vector>

#include "RecoBase/Cluster.h"
#include "RecoBase/Prong.h"
#include "RecoBase/Track.h"
#include "RecoBase/Vertex.h"
#include "TrackFit/func/SliceMembership.h"
#include "Utilities/AssociationUtil.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "canvas/Persistency/Common/Assns.h"
#include "canvas/Persistency/Common/Ptr.h"
#include "fhiclcpp/ParameterSet.h"

namespace trk {

class TrkAssn : public art::EDProducer {
public:
  explicit TrkAssn(fhicl::ParameterSet const& pset)
  {
    reconfigure(pset);
    produces<art::Assns<rb::Cluster, rb::Track>>();
    produces<art::Assns<rb::Cluster, rb::Prong>>();
    produces<art::Assns<rb::Cluster, rb::Vertex>>();
  }
  ~TrkAssn() override = default;

  void reconfigure(fhicl::ParameterSet const& pset)
  {
    fTrackInput = pset.get<std::string>("TrackInput");
    fSliceInput = pset.get<std::string>("SliceInput");
    fProngInput = pset.get<std::string>("ProngInput");
    fVertexInput = pset.get<std::string>("VertexInput");
  }

  void produce(art::Event& evt) override
  {
    auto trackAssns = std::make_unique<art::Assns<rb::Cluster, rb::Track>>();
    auto prongAssns = std::make_unique<art::Assns<rb::Cluster, rb::Prong>>();
    auto vertexAssns = std::make_unique<art::Assns<rb::Cluster, rb::Vertex>>();
    auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(fSliceInput);
    auto tracks = evt.getValidHandle<std::vector<rb::Track>>(fTrackInput);
    auto prongs = evt.getValidHandle<std::vector<rb::Prong>>(fProngInput);
    auto vertices = evt.getValidHandle<std::vector<rb::Vertex>>(fVertexInput);

    fMember.Build(*slices);
    const SliceMembership& member = fMember;
    const std::size_t n = slices->size();
    std::vector<std::vector<art::Ptr<rb::Track>>> perTrack(n);
    std::vector<std::vector<art::Ptr<rb::Prong>>> perProng(n);
    std::vector<std::vector<art::Ptr<rb::Vertex>>> perVertex(n);
    for (std::size_t i = 0; i < tracks->size(); ++i)
      if (const std::size_t s = member.SliceOfObject((*tracks)[i]); s != SliceMembership::kNone)
        perTrack[s].emplace_back(tracks, i);
    for (std::size_t i = 0; i < prongs->size(); ++i)
      if (const std::size_t s = member.SliceOfObject((*prongs)[i]); s != SliceMembership::kNone)
        perProng[s].emplace_back(prongs, i);
    for (std::size_t i = 0; i < vertices->size(); ++i)
      if (const std::size_t s = member.SliceOfTime((*vertices)[i].GetT()); s != SliceMembership::kNone)
        perVertex[s].emplace_back(vertices, i);

    for (std::size_t s = 0; s < n; ++s) {
      art::Ptr<rb::Cluster> slice(slices, s);
      if (!perTrack[s].empty()) util::CreateAssn(*this, evt, slice, perTrack[s], *trackAssns);
      if (!perProng[s].empty()) util::CreateAssn(*this, evt, slice, perProng[s], *prongAssns);
      if (!perVertex[s].empty()) util::CreateAssn(*this, evt, slice, perVertex[s], *vertexAssns);
    }
    evt.put(std::move(trackAssns));
    evt.put(std::move(prongAssns));
    evt.put(std::move(vertexAssns));
  }

private:
  std::string fTrackInput, fSliceInput, fProngInput, fVertexInput;
  SliceMembership fMember;  ///< rebuilt every event; kept for its memory
};

}  // namespace trk

DEFINE_ART_MODULE(trk::TrkAssn)
