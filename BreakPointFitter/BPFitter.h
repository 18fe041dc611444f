// Test harness of the break-point fit library: every event prints the
// scattering surfaces along one fixed straight muon path through the detector
// ("surface i S SigAlpha" lines). It carries a fitter's configuration keys and
// product declarations, but reads nothing, fits nothing and puts nothing: no
// job may read its declared products. TestPath ("path ..." lines) and SortByZ
// belong to the class for tests; produce does not run them.
#pragma once

#include <cmath>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "BreakPointFitter/func/Path.h"
#include "BreakPointFitter/func/ScatteringSurfaces.h"
#include "Geometry/Geometry.h"
#include "RecoBase/Track.h"
#include "RecoBase/Vertex.h"
#include "TH1F.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Optional/TFileService.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/Assns.h"
#include "fhiclcpp/ParameterSet.h"

namespace bpfit {

class BPFitter : public art::EDProducer {
public:
  explicit BPFitter(const fhicl::ParameterSet &pset) {
    produces<std::vector<rb::Track>>();
    produces<art::Assns<rb::Track, rb::Vertex>>();
    reconfigure(pset);
    art::ServiceHandle<art::TFileService> tfs;
    fChiSqX = tfs->make<TH1F>("ChiSqX", "#chi^{2} per d.o.f. for x-view fit",
                              100, 0, 20);
    fChiSqY = tfs->make<TH1F>("ChiSqY", "#chi^{2} per d.o.f. for y-view fit",
                              100, 0, 20);
  }

  void reconfigure(const fhicl::ParameterSet &p) {
    fSliceLabel = p.get<std::string>("SliceLabel");
    fVertexLabel = p.get<std::string>("VertexLabel");
    fClusterLabel = p.get<std::string>("ClusterLabel");
    fWeightByQ = p.get<bool>("WeightByQ");
  }

  void produce(art::Event &) override {
    TestScatteringSurfaces(*art::ServiceHandle<geo::Geometry>(), std::cout);
  }

  /// Lines "surface i S SigAlpha" for the fixed muon path.
  static void TestScatteringSurfaces(const geo::GeometryBase &geom,
                                     std::ostream &out) {
    std::vector<double> m(101);
    for (int i = 0; i < 101; ++i)
      m[i] = 12 * static_cast<float>(i);
    const TVector3 start(-100, -100, 100), dir(0.3, 0.3, std::sqrt(0.82));
    const TVector3 end(start.X() + m[100] * dir.X(),
                       start.Y() + m[100] * dir.Y(),
                       start.Z() + m[100] * dir.Z());
    ScatteringSurfaces surfaces(13, 100.0, 2.0, 0.25);
    surfaces.MakeSurfaces(geom, start, end, m);
    for (unsigned int i = 0; i < surfaces.N(); ++i) {
      out << "surface " << i << " " << surfaces.S(i) << " "
          << surfaces.SigAlpha(i) << std::endl;
    }
  }

  /// Lines "path s X0 T p beta gamma (muon, pion, proton)" at 1001 points of a
  /// fixed path.
  static void TestPath(const geo::GeometryBase &geom, std::ostream &out) {
    const Path path(geom, TVector3(-100, -100, 100), TVector3(100, 100, 1100),
                    0.0);
    const double slen = path.Length();
    for (int i = 0; i <= 1000; ++i) {
      const double s = static_cast<float>(i) * slen / 1000;
      double v[12];
      path.MuonParams(s, &v[0], &v[1], &v[2], &v[3]);
      path.PionParams(s, &v[4], &v[5], &v[6], &v[7]);
      path.ProtonParams(s, &v[8], &v[9], &v[10], &v[11]);
      out << "path " << s << " " << path.X0(s);
      for (double x : v)
        out << " " << x;
      out << std::endl;
    }
  }

  /// Bubble sort of four parallel arrays by increasing Zrot; equal values are
  /// never swapped.
  static void SortByZ(double *XY, double *Z, double *XYrot, double *Zrot,
                      unsigned int N) {
    for (bool swapped = true; swapped;) {
      swapped = false;
      for (unsigned int i = 1; i < N; ++i) {
        if (Zrot[i - 1] > Zrot[i]) {
          std::swap(XY[i - 1], XY[i]);
          std::swap(Z[i - 1], Z[i]);
          std::swap(XYrot[i - 1], XYrot[i]);
          std::swap(Zrot[i - 1], Zrot[i]);
          swapped = true;
        }
      }
    }
  }

private:
  std::string fSliceLabel;
  std::string fVertexLabel;
  std::string fClusterLabel;
  bool fWeightByQ = false;
  TH1F *fChiSqX = nullptr; // owned by the histogram file
  TH1F *fChiSqY = nullptr;
};

} // namespace bpfit
