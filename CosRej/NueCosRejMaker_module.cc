// The electron-neutrino cosmic-rejection records: one cosrej::NueCosRej per non-noise slice that
// has a shower of the shower reconstruction, from its most energetic shower, the second one, the
// slice's first vertex with its three-dimensional prongs and the detector box
// (docs/nue-cosmic-rejection.md). A slice without showers gets no record.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "CosRej/NueCosRej.h"
#include "CosRej/func/NueCosRejVars.h"
#include "Geometry/Geometry.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Prong.h"
#include "RecoBase/Vertex.h"
#include "RecoBaseHit/CellHit.h"
#include "RecoQWShower/QWShower.h"
#include "Utilities/AssociationUtil.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/Assns.h"
#include "canvas/Persistency/Common/FindManyP.h"
#include "fhiclcpp/ParameterSet.h"

namespace cosrej {

// Turns the event's slices, showers, vertices and prongs into a framework-free NueCosRejInput per
// slice, hands it to ComputeNueCosRej and stores the returned record with an association to the
// slice. The association lookups are built from one list of slice pointers, so the same index
// selects a slice and its showers and vertices. Showers must be sorted before the input is filled,
// because the first two places decide the leading and second shower. Vertex and prongs are
// optional: without them the record is still made, with the dependent values left at -5.
class NueCosRejMaker : public art::EDProducer {
 public:
  explicit NueCosRejMaker(const fhicl::ParameterSet& p)
      : art::EDProducer(p),
        fSlicerLabel(p.get<std::string>("SlicerLabel")),
        fShowerLabel(p.get<std::string>("ShowerLabel")),
        fVertexLabel(p.get<std::string>("VertexLabel")),
        fProngLabel(p.get<std::string>("ProngLabel")),
        fProngInstance(p.get<std::string>("ProngInstance")) {
    produces<std::vector<NueCosRej>>();
    produces<art::Assns<NueCosRej, rb::Cluster>>();
  }

  void produce(art::Event& evt) override {
    auto records = std::make_unique<std::vector<NueCosRej>>();
    auto assns = std::make_unique<art::Assns<NueCosRej, rb::Cluster>>();
    const auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(fSlicerLabel);
    std::vector<art::Ptr<rb::Cluster>> slicePtrs;
    for (size_t i = 0; i < slices->size(); ++i) slicePtrs.emplace_back(slices, i);
    const art::FindManyP<qwshower::QWShower> fmShower(slicePtrs, evt, art::InputTag(fShowerLabel));
    const art::FindManyP<rb::Vertex> fmVertex(slicePtrs, evt, art::InputTag(fVertexLabel));
    for (size_t s = 0; s < slicePtrs.size(); ++s) {
      const rb::Cluster& slice = *slicePtrs[s];
      // Without a valid shower association every slice is skipped, and the event gets empty
      // products.
      if (slice.IsNoise() || slice.NCell() == 0 || !fmShower.isValid()) continue;
      // A local copy, because the sort below reorders it.
      std::vector<art::Ptr<qwshower::QWShower>> showers = fmShower.at(s);
      if (showers.empty()) continue;
      // Most energetic first; a NaN energy goes last.
      std::stable_sort(showers.begin(), showers.end(), [](const auto& a, const auto& b) {
        const double ea = a->Energy(), eb = b->Energy();
        // A plain ea > eb would make NaN equivalent to every energy and break the strict weak
        // ordering that the sort requires. With these tests, energies 2, NaN, 5 come out as 5, 2,
        // NaN.
        if (std::isnan(ea)) return false;
        return std::isnan(eb) || ea > eb;
      });
      NueCosRejInput in;
      in.halfWidth = fGeom->DetHalfWidth();
      in.halfHeight = fGeom->DetHalfHeight();
      in.length = fGeom->DetLength();
      in.beamDir = fGeom->TarnBeamDirection();
      in.sliceHits = slice.NCell();
      in.slicePlanes = slice.ExtentPlane(geo::kXorY);
      const qwshower::QWShower& lead = *showers.front();
      in.leading.start = lead.Start();
      in.leading.stop = lead.Stop();
      in.leading.dir = lead.Dir();
      for (unsigned i = 0; i < lead.NCell(); ++i) {
        const art::Ptr<rb::CellHit> hit = lead.Cell(i);
        double pos[3] = {0, 0, 0};
        // Must come before the shower's estimate is written, since it fills all of pos and would
        // overwrite that coordinate.
        fGeom->CellInfo(hit->Plane(), hit->Cell(), nullptr, pos);
        // The cell gives its view's coordinate and z; the shower's estimate gives the other.
        (hit->View() == geo::kX ? pos[1] : pos[0]) = lead.W(hit.get());
        in.leading.hits.push_back({hit->Plane(), TVector3(pos[0], pos[1], pos[2]), hit->PE()});
      }
      // Stays empty for a single shower, which leaves the angle to the next shower at -5.
      if (showers.size() > 1) in.secondDir = showers[1]->Dir();
      if (fmVertex.isValid() && !fmVertex.at(s).empty()) {
        const art::Ptr<rb::Vertex> vertex = fmVertex.at(s).front();
        in.vertex = vertex->GetXYZ();
        // The lookup is built from this one vertex, so its prongs are at index 0, not s.
        const art::FindManyP<rb::Prong> fmProng(std::vector<art::Ptr<rb::Vertex>>{vertex}, evt,
                                                art::InputTag(fProngLabel, fProngInstance));
        if (fmProng.isValid())
          for (const auto& p : fmProng.at(0)) in.prongs.push_back({p->Start(), p->Dir(), p->CalorimetricEnergy()});
      }
      // Append first: the association call receives the vector without an index for the new
      // record.
      records->push_back(ComputeNueCosRej(in));
      util::CreateAssn(*this, evt, *records, slicePtrs[s], *assns);
    }
    // Reached also when no slice qualified, so both products are then stored empty.
    evt.put(std::move(records));
    evt.put(std::move(assns));
  }

 private:
  std::string fSlicerLabel, fShowerLabel, fVertexLabel, fProngLabel, fProngInstance;
  art::ServiceHandle<geo::Geometry> fGeom;
};

}  // namespace cosrej

DEFINE_ART_MODULE(cosrej::NueCosRejMaker)
