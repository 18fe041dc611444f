// Test producer around the generator interface (the generator module's issue builds the real
// one): each event one spill of interactions on the configured detector, put as truth, flux and
// generator records. BeamDirection and the beam frame come from the geometry unless given.
#include <memory>
#include <vector>

#include "Geometry/Geometry.h"
#include "GeometryObjects/CoordinateTransformation.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "nutools/EventGeneratorBase/GENIE/GENIEHelper.h"

namespace gentest {

class GeneratorRecordWriter : public art::EDProducer {
public:
  explicit GeneratorRecordWriter(fhicl::ParameterSet const& p) {
    art::ServiceHandle<geo::Geometry> geom;
    fhicl::ParameterSet pset = p;
    if (!pset.has_key("BeamDirection")) {
      const TVector3 d = geom->TarnBeamDirection();
      pset.put("BeamDirection", std::vector<double>{d.X(), d.Y(), d.Z()});
      geo::CoordinateTransformation ct(static_cast<unsigned>(geom->DetId()), geo::BEAMTYPE_TARN);
      double zero[3] = {0, 0, 0}, t[3];
      ct.transformDetectorToBeamCoordinates(zero, t);
      std::vector<double> rot(9);
      for (int j = 0; j < 3; ++j) {
        double e[3] = {0, 0, 0}, b[3];
        e[j] = 1e9;
        ct.transformDetectorToBeamCoordinates(e, b);
        for (int i = 0; i < 3; ++i) rot[static_cast<size_t>(3 * i + j)] = (b[i] - t[i]) / 1e9;
      }
      pset.put("BeamFrameRotation", rot);
      pset.put("BeamFrameTranslation", std::vector<double>(t, t + 3));
    }
    const std::string top = pset.get<std::string>("TopVolume");
    fHelper = std::make_unique<evgb::GENIEHelper>(pset, geom->ROOTGeoManager(), geom->ROOTFile(),
                                                  geom->TotalMass(top.c_str()));
    produces<std::vector<simb::MCTruth>>();
    produces<std::vector<simb::MCFlux>>();
    produces<std::vector<simb::GTruth>>();
  }

  void beginRun(art::Run&) override { fHelper->Initialize(); }

  void produce(art::Event& e) override {
    auto truths = std::make_unique<std::vector<simb::MCTruth>>();
    auto fluxes = std::make_unique<std::vector<simb::MCFlux>>();
    auto gtruths = std::make_unique<std::vector<simb::GTruth>>();
    while (!fHelper->Stop()) {
      simb::MCTruth t;
      simb::MCFlux f;
      simb::GTruth g;
      if (!fHelper->Sample(t, f, g)) continue;
      truths->push_back(std::move(t));
      fluxes->push_back(f);
      gtruths->push_back(g);
    }
    e.put(std::move(truths));
    e.put(std::move(fluxes));
    e.put(std::move(gtruths));
  }

private:
  std::unique_ptr<evgb::GENIEHelper> fHelper;
};

}  // namespace gentest

DEFINE_ART_MODULE(gentest::GeneratorRecordWriter)
