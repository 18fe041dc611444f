// Test producer: hits, slices and their reconstruction planted from the configuration, for exact
// tests of the study trees with the flat calibrator. "Events" is a list of tables (one per event,
// the last repeated), each with "slices", a list of slice tables holding
//   hits: [[plane, cell, pe], ...]   (a pe of 0 does not calibrate; views from the geometry), or
//   hitIndices: [i, ...]             (positions in the "HitLabel" hits made by another module)
//   noise: bool   vertices: count (at the first hit's cell centre)
//   tracks: [[x0, y0, z0, x1, y1, z1], ...]   (3-D, through the slice's first two hits)
//   tracks2D: [[z0, z1], ...]                  (x view, its x-view hits)
//   prongs: [{hits: [slice hit index, ...] start: [x, y, z] dir: [x, y, z] view: 0|1|2}]
//   showers: [ann, ...]   rvp: [value] (empty: no record)
// Two instances: with "HitLabel" empty it puts the hits (std::vector<rb::CellHit>, every slice's
// hits in order); else it reads them under that label and puts the slices, vertices (slice
// association), tracks and showers (slice associations), prongs "Prong3D"/"Prong2D" (vertex
// associations, first vertex) and identifier records (slice association).
#include <memory>
#include <string>
#include <vector>

#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "RecVarPID/RVP.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Prong.h"
#include "RecoBase/Track.h"
#include "RecoBase/Vertex.h"
#include "RecoQWShower/QWShower.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Core/PtrMaker.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/Assns.h"
#include "fhiclcpp/ParameterSet.h"

namespace ncs {

class PlantNCSlices : public art::EDProducer {
public:
  explicit PlantNCSlices(const fhicl::ParameterSet& p)
    : fEvents(p.get<std::vector<fhicl::ParameterSet>>("Events")), fHitLabel(p.get<std::string>("HitLabel", ""))
  {
    if (fHitLabel.empty()) {
      produces<std::vector<rb::CellHit>>();
      return;
    }
    produces<std::vector<rb::Cluster>>();
    produces<std::vector<rb::Vertex>>();
    produces<art::Assns<rb::Cluster, rb::Vertex>>();
    produces<std::vector<rb::Track>>();
    produces<art::Assns<rb::Cluster, rb::Track>>();
    produces<std::vector<qwshower::QWShower>>();
    produces<art::Assns<rb::Cluster, qwshower::QWShower>>();
    produces<std::vector<rvp::RVP>>();
    produces<art::Assns<rvp::RVP, rb::Cluster>>();
    for (const char* inst : {"Prong3D", "Prong2D"}) {
      produces<std::vector<rb::Prong>>(inst);
      produces<art::Assns<rb::Prong, rb::Vertex>>(inst);
    }
  }

  void produce(art::Event& evt) override
  {
    const geo::GeometryBase& geom = *art::ServiceHandle<geo::Geometry>();
    const auto slices =
        fEvents.at(std::min<std::size_t>(fNext++, fEvents.size() - 1)).get<std::vector<fhicl::ParameterSet>>("slices");
    if (fHitLabel.empty()) {
      auto hits = std::make_unique<std::vector<rb::CellHit>>();
      for (const fhicl::ParameterSet& s : slices)
        for (const std::vector<double>& h : s.get<std::vector<std::vector<double>>>("hits", {})) {
          rb::CellHit c;
          c.SetPlane(static_cast<unsigned short>(h.at(0)));
          c.SetCell(static_cast<unsigned short>(h.at(1)));
          c.SetPE(float(h.at(2)));
          c.SetView(geom.Plane(unsigned(h.at(0)))->View());
          hits->push_back(c);
        }
      evt.put(std::move(hits));
      return;
    }
    const auto hits = evt.getValidHandle<std::vector<rb::CellHit>>(fHitLabel);
    auto clusters = std::make_unique<std::vector<rb::Cluster>>();
    auto vertices = std::make_unique<std::vector<rb::Vertex>>();
    auto tracks = std::make_unique<std::vector<rb::Track>>();
    auto showers = std::make_unique<std::vector<qwshower::QWShower>>();
    auto records = std::make_unique<std::vector<rvp::RVP>>();
    auto prongs3 = std::make_unique<std::vector<rb::Prong>>(), prongs2 = std::make_unique<std::vector<rb::Prong>>();
    auto sv = std::make_unique<art::Assns<rb::Cluster, rb::Vertex>>();
    auto st = std::make_unique<art::Assns<rb::Cluster, rb::Track>>();
    auto ss = std::make_unique<art::Assns<rb::Cluster, qwshower::QWShower>>();
    auto sr = std::make_unique<art::Assns<rvp::RVP, rb::Cluster>>();
    auto pv3 = std::make_unique<art::Assns<rb::Prong, rb::Vertex>>(), pv2 = std::make_unique<art::Assns<rb::Prong, rb::Vertex>>();
    const art::PtrMaker<rb::Cluster> slicePtr(evt, *this);
    const art::PtrMaker<rb::Vertex> vtxPtr(evt, *this);
    const art::PtrMaker<rb::Track> trkPtr(evt, *this);
    const art::PtrMaker<qwshower::QWShower> shwPtr(evt, *this);
    const art::PtrMaker<rvp::RVP> rvpPtr(evt, *this);
    const art::PtrMaker<rb::Prong> p3Ptr(evt, *this, "Prong3D"), p2Ptr(evt, *this, "Prong2D");

    std::vector<std::vector<art::Ptr<rb::CellHit>>> sliceHits;
    std::size_t next = 0;
    for (const fhicl::ParameterSet& s : slices) {
      sliceHits.emplace_back();
      if (s.has_key("hitIndices"))
        for (std::size_t k : s.get<std::vector<std::size_t>>("hitIndices"))
          sliceHits.back().push_back(art::Ptr<rb::CellHit>(hits, k));
      else
        for (std::size_t k = s.get<std::vector<std::vector<double>>>("hits", {}).size(); k > 0; --k)
          sliceHits.back().push_back(art::Ptr<rb::CellHit>(hits, next++));
    }
    for (std::size_t is = 0; is < slices.size(); ++is) {
      const fhicl::ParameterSet& s = slices[is];
      const std::vector<art::Ptr<rb::CellHit>>& cells = sliceHits[is];
      art::PtrVector<rb::CellHit> pv;
      for (const auto& c : cells) pv.push_back(c);
      clusters->emplace_back(pv, int(is));
      clusters->back().SetNoise(s.get<bool>("noise", false));
      const art::Ptr<rb::Cluster> slice = slicePtr(is);
      double centre[3] = {0, 0, 0};
      if (!cells.empty()) geom.Plane(cells[0]->Plane())->Cell(cells[0]->Cell())->GetCenter(centre);
      std::size_t firstVertex = vertices->size();
      for (int v = 0; v < s.get<int>("vertices", 1); ++v) {
        vertices->emplace_back(centre[0], centre[1], centre[2], 0);
        sv->addSingle(slice, vtxPtr(vertices->size() - 1));
      }
      art::PtrVector<rb::CellHit> two, xs;
      for (std::size_t k = 0; k < pv.size() && k < 2; ++k) two.push_back(pv[k]);
      for (const auto& c : pv)
        if (c->View() == geo::kX) xs.push_back(c);
      for (const std::vector<double>& t : s.get<std::vector<std::vector<double>>>("tracks", {})) {
        const TVector3 a(t.at(0), t.at(1), t.at(2)), b(t.at(3), t.at(4), t.at(5));
        rb::Track track(two, a, (b - a).Mag() > 0 ? (b - a).Unit() : TVector3(0, 0, 1));
        track.AppendTrajectoryPoint(b);
        tracks->push_back(track);
        st->addSingle(slice, trkPtr(tracks->size() - 1));
      }
      for (const std::vector<double>& t : s.get<std::vector<std::vector<double>>>("tracks2D", {})) {
        rb::Track track(xs, geo::kX, 0, t.at(0), 0, 1);
        track.AppendTrajectoryPoint(0, t.at(1));
        tracks->push_back(track);
        st->addSingle(slice, trkPtr(tracks->size() - 1));
      }
      for (const fhicl::ParameterSet& p : s.get<std::vector<fhicl::ParameterSet>>("prongs", {})) {
        art::PtrVector<rb::CellHit> pc;
        for (int k : p.get<std::vector<int>>("hits")) pc.push_back(pv[k]);
        const auto st3 = p.get<std::vector<double>>("start"), d3 = p.get<std::vector<double>>("dir");
        const int view = p.get<int>("view", 2);
        if (view == 2) {
          prongs3->emplace_back(pc, TVector3(st3[0], st3[1], st3[2]), TVector3(d3[0], d3[1], d3[2]).Unit());
          if (p.get<bool>("noise", false)) prongs3->back().SetNoise(true);
          pv3->addSingle(p3Ptr(prongs3->size() - 1), vtxPtr(firstVertex));
        }
        else {
          const geo::View_t v = view == 0 ? geo::kX : geo::kY;
          prongs2->emplace_back(pc, v, st3[view], st3[2], d3[view], d3[2]);
          pv2->addSingle(p2Ptr(prongs2->size() - 1), vtxPtr(firstVertex));
        }
      }
      for (double ann : s.get<std::vector<double>>("showers", {})) {
        rb::Prong base(pv, TVector3(centre[0], centre[1], centre[2]), TVector3(0, 0, 1));
        showers->emplace_back(base, int(showers->size()), 10.0);
        showers->back().SetANN(0, ann);
        ss->addSingle(slice, shwPtr(showers->size() - 1));
      }
      for (double value : s.get<std::vector<double>>("rvp", {})) {
        records->emplace_back(12, 0, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0, 0.f, float(value), 0, 0.f, 0.f, 0.f);
        sr->addSingle(rvpPtr(records->size() - 1), slice);
      }
    }
    evt.put(std::move(clusters));
    evt.put(std::move(vertices));
    evt.put(std::move(sv));
    evt.put(std::move(tracks));
    evt.put(std::move(st));
    evt.put(std::move(showers));
    evt.put(std::move(ss));
    evt.put(std::move(records));
    evt.put(std::move(sr));
    evt.put(std::move(prongs3), "Prong3D");
    evt.put(std::move(pv3), "Prong3D");
    evt.put(std::move(prongs2), "Prong2D");
    evt.put(std::move(pv2), "Prong2D");
  }

private:
  std::vector<fhicl::ParameterSet> fEvents;
  std::string fHitLabel;
  std::size_t fNext = 0;
};

}  // namespace ncs

DEFINE_ART_MODULE(ncs::PlantNCSlices)
