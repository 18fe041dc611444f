// Test producer: records the geometry of each run as the event generator does (RunData from the
// geometry service) and puts one of each summary record with known values, so that a second job
// can read them back. From run "EmptyTextFromRun" on, the stored GDML text is left empty.
#include "Geometry/Geometry.h"
#include "SummaryData/CosmicExposure.h"
#include "SummaryData/DataRunNumInMC.h"
#include "SummaryData/POTSum.h"
#include "SummaryData/RunData.h"
#include "SummaryData/SpillData.h"
#include "SummaryData/SubRunData.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"

namespace geotest {

class GeoRunDataWriter : public art::EDProducer {
public:
  explicit GeoRunDataWriter(const fhicl::ParameterSet& pset)
    : fEmptyTextFromRun(pset.get<unsigned int>("EmptyTextFromRun"))
  {
    produces<sumdata::RunData, art::InRun>();
    produces<sumdata::SubRunData, art::InSubRun>();
    produces<sumdata::POTSum, art::InSubRun>();
    produces<sumdata::CosmicExposure, art::InSubRun>();
    produces<sumdata::DataRunNumInMC, art::InSubRun>();
    produces<sumdata::SpillData>();
  }
  void beginRun(art::Run& run) override
  {
    art::ServiceHandle<geo::Geometry> geom;
    const std::string text = run.run() >= fEmptyTextFromRun ? "" : geom->ExtractGDML();
    run.put(std::make_unique<sumdata::RunData>(geom->DetId(), geom->FileBaseName(), text));
  }
  void endSubRun(art::SubRun& sr) override
  {
    auto pot = std::make_unique<sumdata::POTSum>();
    pot->totpot = 2e13;
    pot->totgoodpot = 1.8e13;
    pot->totspills = 10;
    pot->goodspills = 9;
    sr.put(std::move(pot));
    auto ce = std::make_unique<sumdata::CosmicExposure>();
    ce->totlivetime = 12.5;
    sr.put(std::move(ce));
    auto dr = std::make_unique<sumdata::DataRunNumInMC>();
    dr->run = 13579;
    sr.put(std::move(dr));
    sr.put(std::make_unique<sumdata::SubRunData>(2));
  }
  void produce(art::Event& e) override
  {
    auto s = std::make_unique<sumdata::SpillData>();
    s->spilltimesec = 1400000000ULL + e.event();
    s->spilltimensec = 999999999ULL;
    s->deltaspilltimensec = -1234567;
    s->spillpot = 3.5e13;
    s->hornI = -199.5;
    s->posx = 0.25;
    s->posy = -0.5;
    s->widthx = 1.5;
    s->widthy = 1.75;
    s->goodbeam = true;
    e.put(std::move(s));
  }

private:
  unsigned int fEmptyTextFromRun;
};

}  // namespace geotest

DEFINE_ART_MODULE(geotest::GeoRunDataWriter)
