// Test producer standing in for vertex finding and prong clustering: per non-noise slice one
// vertex at the first true interaction point and one prong per true status-1 particle holding
// the slice hits within "Road" cm of the particle's line (in each hit's view). "Reverse" plants
// the prongs from their far end backwards, "TwoD" plants two-dimensional prongs only, "BadFirst"
// puts the first prong's start at x = 20000 cm.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/Prong.h"
#include "RecoBase/Vertex.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Core/PtrMaker.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/Assns.h"
#include "fhiclcpp/ParameterSet.h"
#include "nusimdata/SimulationBase/MCTruth.h"

namespace qwshowertest {

class PlantProngs : public art::EDProducer {
public:
  explicit PlantProngs(const fhicl::ParameterSet& p)
    : fSliceLabel(p.get<std::string>("SliceLabel", "slicer")),
      fTruthLabel(p.get<std::string>("TruthLabel", "generator")),
      fInstance(p.get<std::string>("Instance", "Prong3D")),
      fRoad(p.get<double>("Road", 8)),
      fReverse(p.get<bool>("Reverse", false)),
      fTwoD(p.get<bool>("TwoD", false)),
      fBadFirst(p.get<bool>("BadFirst", false))
  {
    produces<std::vector<rb::Vertex>>();
    produces<art::Assns<rb::Cluster, rb::Vertex>>();
    produces<std::vector<rb::Prong>>(fInstance);
    produces<art::Assns<rb::Cluster, rb::Prong>>(fInstance);
  }

  void produce(art::Event& evt) override
  {
    const geo::GeometryBase& geom = *art::ServiceHandle<geo::Geometry>();
    auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(fSliceLabel);
    auto truths = evt.getValidHandle<std::vector<simb::MCTruth>>(fTruthLabel);
    auto vertices = std::make_unique<std::vector<rb::Vertex>>();
    auto prongs = std::make_unique<std::vector<rb::Prong>>();
    auto sliceVertex = std::make_unique<art::Assns<rb::Cluster, rb::Vertex>>();
    auto sliceProng = std::make_unique<art::Assns<rb::Cluster, rb::Prong>>();
    const art::PtrMaker<rb::Vertex> vtxPtr(evt, *this);
    const art::PtrMaker<rb::Prong> prongPtr(evt, *this, fInstance);

    std::vector<std::pair<TVector3, TVector3>> lines;
    for (const auto& t : *truths)
      for (int i = 0; i < t.NParticles(); ++i) {
        const simb::MCParticle& p = t.GetParticle(i);
        if (p.StatusCode() != 1) continue;
        lines.emplace_back(p.Position().Vect(), p.EndPosition().Vect());
      }
    for (std::size_t is = 0; is < slices->size(); ++is) {
      const rb::Cluster& s = (*slices)[is];
      if (s.IsNoise() || lines.empty()) continue;
      vertices->emplace_back(lines.front().first, 0);
      sliceVertex->addSingle(art::Ptr<rb::Cluster>(slices, is), vtxPtr(vertices->size() - 1));
      for (std::size_t k = 0; k < lines.size(); ++k) {
        const auto& [a, b] = lines[k];
        const TVector3 u = (b - a).Unit();
        art::PtrVector<rb::CellHit> cells;
        for (unsigned int i = 0; i < s.NCell(); ++i) {
          const art::Ptr<rb::CellHit> h = s.Cell(i);
          double c[3];
          geom.Plane(h->Plane())->Cell(h->Cell())->GetCenter(c);
          const int m = h->View() == geo::kX ? 0 : 1;
          // Distance in the hit's view (measured coordinate and z) from the projected line.
          const double du = u[m], dz = u.Z();
          const double n = std::hypot(du, dz);
          if (n < 1e-9) continue;
          const double dv = c[m] - a[m], ddz = c[2] - a.Z();
          if (std::abs(dv * dz - ddz * du) / n < fRoad) cells.push_back(h);
        }
        if (cells.empty()) continue;
        TVector3 start = fReverse ? b : a;
        const TVector3 dir = fReverse ? -u : u;
        if (fBadFirst && k == 0) start.SetX(20000);
        if (fTwoD) {
          art::PtrVector<rb::CellHit> xcells;
          for (const auto& h : cells)
            if (h->View() == geo::kX) xcells.push_back(h);
          if (xcells.empty()) continue;
          prongs->emplace_back(xcells, geo::kX, start.X(), start.Z(), dir.X(), dir.Z(), int(k));
        }
        else
          prongs->emplace_back(cells, start, dir, int(k));
        sliceProng->addSingle(art::Ptr<rb::Cluster>(slices, is), prongPtr(prongs->size() - 1));
      }
    }
    evt.put(std::move(vertices));
    evt.put(std::move(sliceVertex));
    evt.put(std::move(prongs), fInstance);
    evt.put(std::move(sliceProng), fInstance);
  }

private:
  std::string fSliceLabel, fTruthLabel, fInstance;
  double fRoad;
  bool fReverse, fTwoD, fBadFirst;
};

}  // namespace qwshowertest

DEFINE_ART_MODULE(qwshowertest::PlantProngs)
