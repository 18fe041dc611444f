// Test analyzer of the prong producer's output. Per event: both prong instances exist; every
// prong has one slice, holds only hits of that slice once each, and has the view of its
// collection (two-dimensional ones with 0 in the unmeasured coordinate); by "Mode" (the
// producer's ArtificialVert): 0, every prong has the slice's one vertex, found from either side;
// 1, every prong has one artificial vertex of its own slice; other, no prong-vertex association
// of either direction exists. At the end at least "MinProngs3D" three-dimensional prongs were
// seen. Any violation ends the job with a message.
#include <set>
#include <string>
#include <vector>

#include "RecoBase/Cluster.h"
#include "RecoBase/Prong.h"
#include "RecoBase/Vertex.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/FindManyP.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "canvas/Persistency/Common/Assns.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace fuzztest {

class ProngChainCheck : public art::EDAnalyzer {
public:
  explicit ProngChainCheck(const fhicl::ParameterSet& p)
    : art::EDAnalyzer(p),
      fLabel(p.get<std::string>("ProngLabel", "fuzzykvertex")),
      fSliceLabel(p.get<std::string>("SliceLabel", "slicer")),
      fVertexLabel(p.get<std::string>("VertexLabel", "elasticarmshs")),
      fMode(p.get<int>("Mode")),
      fMinProngs3D(p.get<unsigned int>("MinProngs3D", 0))
  {
  }

  void analyze(const art::Event& evt) override
  {
    auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(fSliceLabel);
    for (const std::string inst : {"Prong3D", "Prong2D"}) {
      const art::InputTag tag(fLabel, inst);
      auto prongs = evt.getValidHandle<std::vector<rb::Prong>>(tag);
      if (inst == "Prong3D") fSeen3D += prongs->size();
      const art::FindManyP<rb::Cluster> prongSlice(prongs, evt, tag);
      for (std::size_t k = 0; k < prongs->size(); ++k) {
        const rb::Prong& p = (*prongs)[k];
        const std::string what = inst + " prong " + std::to_string(k);
        Require(prongSlice.at(k).size() == 1, evt, what + " without exactly one slice");
        const rb::Cluster& slice = *prongSlice.at(k)[0];
        std::set<const rb::CellHit*> inSlice, seen;
        for (unsigned int h = 0; h < slice.NCell(); ++h) inSlice.insert(slice.Cell(h).get());
        for (unsigned int h = 0; h < p.NCell(); ++h) {
          Require(inSlice.count(p.Cell(h).get()) == 1, evt, what + " holds a hit outside its slice");
          Require(seen.insert(p.Cell(h).get()).second, evt, what + " holds a hit twice");
        }
        if (inst == "Prong3D") Require(p.View() == geo::kXorY, evt, what + " is not three-dimensional");
        else {
          Require(p.View() == geo::kX || p.View() == geo::kY, evt, what + " is not two-dimensional");
          Require((p.View() == geo::kX ? p.Start().Y() : p.Start().X()) == 0, evt, what + " unmeasured start not 0");
        }
        Require(std::isfinite(p.Start().Mag()) && std::isfinite(p.Dir().Mag()), evt, what + " is not finite");
      }
      CheckVertices(evt, prongs, tag, prongSlice, slices);
    }
  }

  void endJob() override
  {
    if (fSeen3D < fMinProngs3D)
      throw cet::exception("ProngChainCheck")
        << "only " << fSeen3D << " three-dimensional prongs, fewer than " << fMinProngs3D << "\n";
  }

private:
  void CheckVertices(const art::Event& evt, const art::ValidHandle<std::vector<rb::Prong>>& prongs,
                     const art::InputTag& tag, const art::FindManyP<rb::Cluster>& prongSlice,
                     const art::ValidHandle<std::vector<rb::Cluster>>& slices)
  {
    art::Handle<art::Assns<rb::Prong, rb::Vertex>> pv;
    art::Handle<art::Assns<rb::Vertex, rb::Prong>> vp;
    evt.getByLabel(tag, pv);
    evt.getByLabel(tag, vp);
    if (fMode != 0 && fMode != 1) {
      Require(!pv.isValid() && !vp.isValid(), evt, "a prong-vertex association in the mode without one");
      return;
    }
    // The framework answers a lookup in either direction, so only presence is asked here.
    Require(pv.isValid() && vp.isValid(), evt, "no prong-vertex association");
    const art::FindManyP<rb::Vertex> prongVtx(prongs, evt, tag);
    const art::InputTag vtxTag = fMode == 0 ? art::InputTag(fVertexLabel) : art::InputTag(fLabel);
    const art::FindManyP<rb::Vertex> sliceVtx(slices, evt, vtxTag);
    for (std::size_t k = 0; k < prongs->size(); ++k) {
      Require(prongVtx.at(k).size() == 1, evt, tag.encode() + " prong without exactly one vertex");
      const std::vector<art::Ptr<rb::Vertex>> own = sliceVtx.at(prongSlice.at(k)[0].key());
      Require(own.size() == 1 && own[0] == prongVtx.at(k)[0], evt, tag.encode() + " prong's vertex is not its slice's");
      // From the vertex side the same association answers too.
      const art::FindManyP<rb::Prong> vtxProngs(std::vector<art::Ptr<rb::Vertex>>{own[0]}, evt, tag);
      bool found = false;
      for (const art::Ptr<rb::Prong>& q : vtxProngs.at(0)) found = found || q.key() == k;
      Require(found, evt, tag.encode() + " prong not found from its vertex");
    }
  }

  void Require(bool ok, const art::Event& evt, const std::string& what) const
  {
    if (!ok) throw cet::exception("ProngChainCheck") << "event " << evt.event() << ": " << what << "\n";
  }

  std::string fLabel, fSliceLabel, fVertexLabel;
  int fMode;
  unsigned int fMinProngs3D;
  std::size_t fSeen3D = 0;
};

}  // namespace fuzztest

DEFINE_ART_MODULE(fuzztest::ProngChainCheck)
