// The neutrino interaction generator: every event is one beam spill, filled by the generator
// interface with interactions (truth, flux and generator records with their associations) and
// credited with its exposure; the run gets the geometry record, the subrun its exposure summary.
#include <chrono>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "Geometry/Geometry.h"
#include "SummaryData/POTSum.h"
#include "SummaryData/RunData.h"
#include "SummaryData/SpillData.h"
#include "Utilities/AssociationUtil.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Run.h"
#include "art/Framework/Principal/SubRun.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "canvas/Persistency/Common/Assns.h"
#include "cetlib_except/exception.h"
#include "messagefacility/MessageLogger/MessageLogger.h"
#include "nusimdata/SimulationBase/GTruth.h"
#include "nusimdata/SimulationBase/MCFlux.h"
#include "nusimdata/SimulationBase/MCTruth.h"
#include "nutools/EventGeneratorBase/GENIE/GENIEHelper.h"

namespace evgen {

class GENIEGen : public art::EDProducer {
public:
  explicit GENIEGen(fhicl::ParameterSet const& pset);
  ~GENIEGen() override;
  void beginJob() override {}
  void beginRun(art::Run& run) override;
  void beginSubRun(art::SubRun& sr) override;
  void endSubRun(art::SubRun& sr) override;
  void produce(art::Event& evt) override;

private:
  std::unique_ptr<evgb::GENIEHelper> fGENIEHelp;
  int fPassEmptySpills;
  std::chrono::steady_clock::time_point fStart;
  int fSpillCounter = 0;
  double fPOTPerSpill;
  double fEventsPerSpill;
  double fTotalExposure = 0;
  // Without passing empty spills, an event ends only with a spill that keeps an interaction:
  // bound the search so a configuration that never yields one stops with a message.
  long fMaxEmptySpills;
};

GENIEGen::GENIEGen(fhicl::ParameterSet const& pset)
    : fPassEmptySpills(pset.get<bool>("PassEmptySpills")),
      fStart(std::chrono::steady_clock::now()),
      fPOTPerSpill(pset.get<double>("POTPerSpill", 5e13)),
      fEventsPerSpill(pset.get<double>("EventsPerSpill", 0)),
      fMaxEmptySpills(pset.get<long>("MaxEmptySpills", 100000)) {
  if (fMaxEmptySpills < 1)
    throw cet::exception("GENIEGen") << "\"MaxEmptySpills\" must be at least 1, not " << fMaxEmptySpills << "\n";
  produces<std::vector<simb::MCTruth>>();
  produces<std::vector<simb::MCFlux>>();
  produces<std::vector<simb::GTruth>>();
  produces<sumdata::SpillData>();
  produces<sumdata::POTSum, art::InSubRun>();
  produces<sumdata::RunData, art::InRun>();
  produces<art::Assns<simb::MCTruth, simb::MCFlux>>();
  produces<art::Assns<simb::MCTruth, simb::GTruth>>();

  art::ServiceHandle<geo::Geometry> geo;
  const std::string top = pset.get<std::string>("TopVolume");
  const double mass = geo->TotalMass(top.c_str());
  if (!(mass > 0))
    throw cet::exception("GENIEGen") << "\"TopVolume\" " << top << " has no mass in geometry " << geo->FileBaseName()
                                     << " (it holds no detector material)\n";
  fGENIEHelp = std::make_unique<evgb::GENIEHelper>(pset, geo->ROOTGeoManager(), geo->ROOTFile(), mass);
}

GENIEGen::~GENIEGen() {
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - fStart).count();
  mf::LogInfo("GENIEGen") << "real time to produce file: " << seconds;
}

void GENIEGen::beginRun(art::Run& run) {
  art::ServiceHandle<geo::Geometry> geo;
  run.put(std::make_unique<sumdata::RunData>(geo->DetId(), geo->FileBaseName(), geo->ExtractGDML()));
  fGENIEHelp->Initialize();
}

void GENIEGen::beginSubRun(art::SubRun&) {
  fSpillCounter = 0;
  fTotalExposure = 0;
}

void GENIEGen::endSubRun(art::SubRun& sr) {
  auto p = std::make_unique<sumdata::POTSum>();
  p->totpot = p->totgoodpot = fTotalExposure;
  p->totspills = p->goodspills = fSpillCounter;
  p->Print(std::cout);
  sr.put(std::move(p));
}

void GENIEGen::produce(art::Event& evt) {
  auto truths = std::make_unique<std::vector<simb::MCTruth>>();
  auto fluxes = std::make_unique<std::vector<simb::MCFlux>>();
  auto gtruths = std::make_unique<std::vector<simb::GTruth>>();
  auto tfassn = std::make_unique<art::Assns<simb::MCTruth, simb::MCFlux>>();
  auto tgassn = std::make_unique<art::Assns<simb::MCTruth, simb::GTruth>>();
  double lastExposure = 0;
  long emptySpills = 0;

  while (truths->empty()) {
    while (!fGENIEHelp->Stop()) {
      simb::MCTruth truth;
      simb::MCFlux flux;
      simb::GTruth gtruth;
      if (!fGENIEHelp->Sample(truth, flux, gtruth)) continue;
      const double exposure = fGENIEHelp->SpillExposure();
      if (!(fEventsPerSpill > 0 || (fEventsPerSpill == 0 && exposure <= fPOTPerSpill))) continue;
      truths->push_back(std::move(truth));
      gtruths->push_back(std::move(gtruth));
      fluxes->push_back(std::move(flux));
      util::CreateAssn(*this, evt, *truths, *fluxes, *tfassn, fluxes->size() - 1, fluxes->size());
      util::CreateAssn(*this, evt, *truths, *gtruths, *tgassn, gtruths->size() - 1, gtruths->size());
      lastExposure = fGENIEHelp->SpillExposure();
    }
    if (truths->empty()) {
      if (fPassEmptySpills) {
        LOG_DEBUG("GENIEGen") << "no events made for this spill " << " continue on until we get a spill with events";
        break;
      }
      if (++emptySpills >= fMaxEmptySpills)
        throw cet::exception("GENIEGen") << emptySpills << " consecutive spills kept no interaction (\"MaxEmptySpills\" "
                                         << fMaxEmptySpills << ", \"POTPerSpill\" " << fPOTPerSpill
                                         << ", \"EventsPerSpill\" " << fEventsPerSpill
                                         << ", \"PassEmptySpills\" false)\n";
    }
  }

  evt.put(std::move(truths));
  evt.put(std::move(fluxes));
  evt.put(std::move(gtruths));
  evt.put(std::move(tfassn));
  evt.put(std::move(tgassn));

  ++fSpillCounter;
  const double pot = fEventsPerSpill > 0 ? lastExposure : fPOTPerSpill;
  fTotalExposure += pot;
  auto spill = std::make_unique<sumdata::SpillData>();
  spill->spillpot = pot;
  spill->goodbeam = true;
  evt.put(std::move(spill));
}

}  // namespace evgen

DEFINE_ART_MODULE(evgen::GENIEGen)
