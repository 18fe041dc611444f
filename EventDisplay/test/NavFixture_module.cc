// Test producer: reconstruction objects tied to the fixture slices, for the slice navigator.
// "Kind" chooses what it puts, one object per slice (ID or a coordinate = the
// slice's index), each associated with its slice under this module's label:
//   cluster, track, vertex, prong, hough: the object and Assns<object, rb::Cluster>;
//   chan: the offline channel of every hit (no association);
//   loosetrack: tracks with an empty Assns<rb::Track, rb::Cluster>;
//   michel: one Michel cluster per slice, Assns<rb::Cluster, rb::Cluster> (Michel -> slice) and
//           Assns<rb::Track, rb::Cluster> (track of "TrackLabel" i -> Michel cluster i).
#include <memory>
#include <string>
#include <vector>

#include "OnyxDAQConventions/OfflineChan.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/HoughResult.h"
#include "RecoBase/Prong.h"
#include "RecoBase/Track.h"
#include "RecoBase/Vertex.h"
#include "RecoBaseHit/CellHit.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "canvas/Persistency/Common/Assns.h"
#include "canvas/Persistency/Common/Ptr.h"
#include "fhiclcpp/ParameterSet.h"

namespace evdtest {

class NavFixture : public art::EDProducer {
public:
  explicit NavFixture(const fhicl::ParameterSet& p)
    : art::EDProducer(p), fKind(p.get<std::string>("Kind")), fTrackLabel(p.get<std::string>("TrackLabel", ""))
  {
    if (fKind == "cluster" || fKind == "michel") Declare<rb::Cluster>();
    if (fKind == "track" || fKind == "loosetrack") Declare<rb::Track>();
    if (fKind == "vertex") Declare<rb::Vertex>();
    if (fKind == "prong") Declare<rb::Prong>();
    if (fKind == "hough") Declare<rb::HoughResult>();
    if (fKind == "chan") produces<std::vector<geo::OfflineChan>>();
    if (fKind == "michel") produces<art::Assns<rb::Track, rb::Cluster>>();
  }

  void produce(art::Event& evt) override
  {
    auto slices = evt.getValidHandle<std::vector<rb::Cluster>>("slicer");
    if (fKind == "chan") {
      auto chans = std::make_unique<std::vector<geo::OfflineChan>>();
      for (const rb::CellHit& h : *evt.getValidHandle<std::vector<rb::CellHit>>("calhit"))
        chans->emplace_back(h.Plane(), h.Cell());
      evt.put(std::move(chans));
      return;
    }
    if (fKind == "cluster" || fKind == "michel") Put<rb::Cluster>(evt, slices, [](const rb::Cluster& s, int i) {
      rb::Cluster c(s);
      c.SetNoise(false);
      c.SetID(i);
      return c;
    });
    if (fKind == "track" || fKind == "loosetrack") Put<rb::Track>(evt, slices, [](const rb::Cluster& s, int i) {
      return rb::Track(s, TVector3(0, 0, 10.0 * i), TVector3(0, 0, 1), i);
    });
    if (fKind == "vertex") Put<rb::Vertex>(evt, slices, [](const rb::Cluster&, int i) { return rb::Vertex(i, 0, 0, 0); });
    if (fKind == "prong") Put<rb::Prong>(evt, slices, [](const rb::Cluster& s, int i) {
      return rb::Prong(s, TVector3(0, 0, 0), TVector3(0, 0, 1), i);
    });
    if (fKind == "hough") Put<rb::HoughResult>(evt, slices, [](const rb::Cluster&, int i) {
      return rb::HoughResult(geo::kX, i, i + 1, 0, 0);
    });
    if (fKind == "michel") {
      auto assns = std::make_unique<art::Assns<rb::Track, rb::Cluster>>();
      auto tracks = evt.getValidHandle<std::vector<rb::Track>>(fTrackLabel);
      const art::ProductID id = getProductID<std::vector<rb::Cluster>>(evt);
      for (size_t i = 0; i < tracks->size() && i < slices->size(); ++i)
        assns->addSingle(art::Ptr<rb::Track>(tracks, i), art::Ptr<rb::Cluster>(id, i, evt.productGetter(id)));
      evt.put(std::move(assns));
    }
  }

private:
  template <class T>
  void Declare()
  {
    produces<std::vector<T>>();
    produces<art::Assns<T, rb::Cluster>>();
  }

  template <class T, class Make>
  void Put(art::Event& evt, const art::ValidHandle<std::vector<rb::Cluster>>& slices, Make make)
  {
    auto out = std::make_unique<std::vector<T>>();
    auto assns = std::make_unique<art::Assns<T, rb::Cluster>>();
    const art::ProductID id = getProductID<std::vector<T>>(evt);
    for (size_t i = 0; i < slices->size(); ++i) {
      out->push_back(make((*slices)[i], static_cast<int>(i)));
      if (fKind != "loosetrack")
        assns->addSingle(art::Ptr<T>(id, out->size() - 1, evt.productGetter(id)), art::Ptr<rb::Cluster>(slices, i));
    }
    evt.put(std::move(out));
    evt.put(std::move(assns));
  }

  std::string fKind, fTrackLabel;
};

}  // namespace evdtest

DEFINE_ART_MODULE(evdtest::NavFixture)
