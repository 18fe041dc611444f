// Test analyzer of the second job: at each run the geometry service must hold the geometry the
// first job stored (detector "ExpectDetId"; from a temporary file of the stored text, or from the
// stored base name for runs from "BaseNameFromRun" on), and the summary records must read back
// with the first job's values. Prints each record once; throws "GeoRunCheck" on a mismatch.
#include <iostream>

#include "Geometry/Geometry.h"
#include "SummaryData/CosmicExposure.h"
#include "SummaryData/DataRunNumInMC.h"
#include "SummaryData/POTSum.h"
#include "SummaryData/RunData.h"
#include "SummaryData/SpillData.h"
#include "SummaryData/SubRunData.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib_except/exception.h"

namespace geotest {

#define GEORUNCHECK(cond) \
  do { \
    if (!(cond)) throw cet::exception("GeoRunCheck") << "check failed: " #cond "\n"; \
  } while (0)

class GeoRunCheck : public art::EDAnalyzer {
public:
  explicit GeoRunCheck(const fhicl::ParameterSet& pset)
    : art::EDAnalyzer(pset),
      fWriter(pset.get<std::string>("WriterLabel")),
      fExpectDetId(pset.get<int>("ExpectDetId")),
      fBaseNameFromRun(pset.get<unsigned int>("BaseNameFromRun")),
      fExpectBaseName(pset.get<std::string>("ExpectBaseName"))
  {}
  void beginRun(const art::Run& run) override
  {
    art::ServiceHandle<geo::Geometry> geom;
    const auto rd = run.getValidHandle<sumdata::RunData>(fWriter);
    GEORUNCHECK(rd->DetGeometryBaseName() == fExpectBaseName);
    GEORUNCHECK(geom->DetId() == fExpectDetId);
    if (run.run() < fBaseNameFromRun) {
      GEORUNCHECK(geom->GDMLFile().find("TEMP_GEO_GDML_") != std::string::npos);
      GEORUNCHECK(geom->LoadedGDMLInfo() == rd->DetGDMLInfo());
      GEORUNCHECK(!rd->DetGDMLInfo().empty());
    }
    else {
      GEORUNCHECK(rd->DetGDMLInfo().empty());
      GEORUNCHECK(geom->GDMLFile().find("Geometry/gdml/" + fExpectBaseName + ".gdml") != std::string::npos);
    }
    std::cout << "GeoRunCheck: run " << run.run() << " detector " << geom->DetId() << " from " << geom->GDMLFile()
              << std::endl;
  }
  void endSubRun(const art::SubRun& sr) override
  {
    const auto pot = sr.getValidHandle<sumdata::POTSum>(fWriter);
    GEORUNCHECK(pot->totgoodpot == 1.8e13 && pot->goodspills == 9 && pot->totspills == 10 && pot->totpot == 2e13);
    GEORUNCHECK(sr.getValidHandle<sumdata::CosmicExposure>(fWriter)->totlivetime == 12.5);
    GEORUNCHECK(sr.getValidHandle<sumdata::DataRunNumInMC>(fWriter)->run == 13579);
    GEORUNCHECK(sr.getValidHandle<sumdata::SubRunData>(fWriter)->DetId() == 2);
    if (!fPrintedSubRun) {
      pot->Print(std::cout);
      std::cout << std::endl;
      fPrintedSubRun = true;
    }
  }
  void analyze(const art::Event& e) override
  {
    const auto s = e.getValidHandle<sumdata::SpillData>(fWriter);
    GEORUNCHECK(s->spilltimesec == 1400000000ULL + e.event());
    GEORUNCHECK(s->deltaspilltimensec == -1234567 && s->goodbeam && s->widthy == 1.75 && s->hornI == -199.5);
    if (!fPrinted) s->Print(std::cout);
    fPrinted = true;
  }

private:
  std::string fWriter;
  int fExpectDetId;
  unsigned int fBaseNameFromRun;
  std::string fExpectBaseName;
  bool fPrinted = false;
  bool fPrintedSubRun = false;
};

}  // namespace geotest

DEFINE_ART_MODULE(geotest::GeoRunCheck)
