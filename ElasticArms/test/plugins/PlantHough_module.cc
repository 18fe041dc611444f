// Test producer: Hough results planted on every non-noise slice in place of the Hough-line
// producer. Each view's result repeats the line through the view's first and last hit (cell
// centres) once per entry of "XPeaks" / "YPeaks", whose values are the peaks' heights over a
// threshold of 1; "PutX" / "PutY" false leave that view's result out.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Geometry/Geometry.h"
#include "GeometryObjects/CellGeo.h"
#include "GeometryObjects/PlaneGeo.h"
#include "RecoBase/Cluster.h"
#include "RecoBase/HoughResult.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Core/PtrMaker.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/Assns.h"
#include "fhiclcpp/ParameterSet.h"

namespace earmstest {

class PlantHough : public art::EDProducer {
public:
  explicit PlantHough(const fhicl::ParameterSet& p)
    : fSliceLabel(p.get<std::string>("SliceLabel", "slicer")),
      fXPeaks(p.get<std::vector<double>>("XPeaks")),
      fYPeaks(p.get<std::vector<double>>("YPeaks")),
      fPutX(p.get<bool>("PutX", true)),
      fPutY(p.get<bool>("PutY", true))
  {
    produces<std::vector<rb::HoughResult>>();
    produces<art::Assns<rb::HoughResult, rb::Cluster>>();
  }

  void produce(art::Event& evt) override
  {
    const geo::GeometryBase& geom = *art::ServiceHandle<geo::Geometry>();
    auto slices = evt.getValidHandle<std::vector<rb::Cluster>>(fSliceLabel);
    auto results = std::make_unique<std::vector<rb::HoughResult>>();
    auto assns = std::make_unique<art::Assns<rb::HoughResult, rb::Cluster>>();
    const art::PtrMaker<rb::HoughResult> ptr(evt, *this);
    for (std::size_t i = 0; i < slices->size(); ++i) {
      const rb::Cluster& s = (*slices)[i];
      if (s.IsNoise()) continue;
      for (geo::View_t view : {geo::kX, geo::kY}) {
        if ((view == geo::kX && !fPutX) || (view == geo::kY && !fPutY) || s.NCell(view) < 2) continue;
        double a[3], b[3];
        const auto& h0 = *s.Cell(view, 0);
        const auto& h1 = *s.Cell(view, s.NCell(view) - 1);
        geom.Plane(h0.Plane())->Cell(h0.Cell())->GetCenter(a);
        geom.Plane(h1.Plane())->Cell(h1.Cell())->GetCenter(b);
        const int k = view == geo::kX ? 0 : 1;
        // Line through (a.z, a.v) and (b.z, b.v) about the origin at a: normal angle and rho.
        const double dz = b[2] - a[2], dv = b[k] - a[k];
        double theta = std::atan2(dz, -dv);
        if (theta < 0) theta += M_PI;
        rb::HoughResult r(view, s.MinTNS(), s.MaxTNS(), a[k], a[2]);
        for (double h : view == geo::kX ? fXPeaks : fYPeaks) r.fPeak.emplace_back(0, theta, h, 1, 0, 0);
        results->push_back(r);
        assns->addSingle(ptr(results->size() - 1), art::Ptr<rb::Cluster>(slices, i));
      }
    }
    evt.put(std::move(results));
    evt.put(std::move(assns));
  }

private:
  std::string fSliceLabel;
  std::vector<double> fXPeaks, fYPeaks;
  bool fPutX, fPutY;
};

}  // namespace earmstest

DEFINE_ART_MODULE(earmstest::PlantHough)
