// Test analyzer of the replay source: every event against the library event trees it came from
// ("Files", in source order): event numbers 1, 2, ... across files in run 1, subrun 1, one
// simulated digit per stored hit in the centred cell with the ADC that gives the charge back
// (saturated at 32767 beyond the range), one trigger, one run summary of the detector; and the
// calibrated hits of "HitLabel" within one ADC count of the stored charges.
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Calibrator/Calibrator.h"
#include "DAQChannelMap/DAQChannelMap.h"
#include "Geometry/Geometry.h"
#include "LEM/Replay.h"
#include "LEM/func/EventSummary.h"
#include "RawData/RawDigit.h"
#include "RawData/RawTrigger.h"
#include "RecoBaseHit/CellHit.h"
#include "SummaryData/RunData.h"

#include "TFile.h"
#include "TTree.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Principal/Run.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib_except/exception.h"
#include "fhiclcpp/ParameterSet.h"

namespace lemtest {

class LemReplayCheck : public art::EDAnalyzer {
 public:
  explicit LemReplayCheck(const fhicl::ParameterSet& p)
      : EDAnalyzer(p), fHitLabel(p.get<std::string>("HitLabel")), fEvents(p.get<int>("ExpectEvents")) {
    lem::EventSummary::fgChargePower = 1;
    lem::EventSummary::fgDecayRate = 0;
    for (const std::string& name : p.get<std::vector<std::string>>("Files")) {
      TFile f(name.c_str());
      TTree* t = dynamic_cast<TTree*>(f.Get("makelib/tree"));
      if (!t) throw cet::exception("LemReplayCheck") << name << ": no tree";
      lem::EventSummary::InitFromTree(t);
      for (long i = 0; i < t->GetEntries(); ++i) fStored.push_back(lem::EventSummary::FromTree(t, i, false));
    }
  }

  void beginRun(const art::Run& run) override {
    ++fRuns;
    std::vector<art::Handle<sumdata::RunData>> rd;
    run.getManyByType(rd);
    const geo::GeometryBase& geom = *art::ServiceHandle<geo::Geometry>();
    Require(run.run() == 1 && rd.size() == 1 && rd[0]->DetId() == geom.DetId() &&
                rd[0]->DetGeometryBaseName() == geom.FileBaseName(),
            "one run summary of the detector in run 1");
  }

  void analyze(const art::Event& evt) override {
    const unsigned n = evt.event();
    Require(evt.run() == 1 && evt.subRun() == 1 && n == fSeen + 1 && n <= fStored.size(), "events 1, 2, ... in 1/1");
    ++fSeen;
    const lem::EventSummary& sum = fStored[n - 1];
    const geo::GeometryBase& geom = *art::ServiceHandle<geo::Geometry>();
    const calib::Calibrator& cal = *art::ServiceHandle<calib::Calibrator>();
    const lem::ReplayOrigin o(int(geom.NPlanes()), int(geom.Plane(0)->Ncells()));
    const auto& digits = *evt.getValidHandle<std::vector<rawdata::RawDigit>>("daq");
    Require(evt.getValidHandle<std::vector<rawdata::RawTrigger>>("daq")->size() == 1, "one trigger");
    Require(digits.size() == sum.nhits, "one digit per stored hit");
    const auto& hits = *evt.getValidHandle<std::vector<rb::CellHit>>(fHitLabel);
    Require(hits.size() == digits.size(), "one calibrated hit per digit");
    for (int i = 0; i < sum.nhits; ++i) {
      const lem::LiteHit& h = sum.hits[i];
      const rawdata::RawDigit& d = digits[i];
      Require(d.Channel() == daqchannelmap::DAQChannelMap::encodeLChan(geom.DetId(), h.Plane() + o.plane0,
                                                                       h.Cell() + o.cell0) &&
                  d.IsMC() && d.NADC() == 1 && d.TDC() == 10000,
              "digit in the centred cell, simulated, one sample");
      rawdata::RawDigit unit(d.Channel(), 0, {100}, 10000);
      unit.SetMC();
      const double control = cal.GetPECorr(cal.MakeCellHit(&unit), 0);
      bool sat = false;
      Require(d.ADC(0) == lem::ReplayADC(h.pecorr, control, sat), "ADC = 100 * charge / control");
      if (sat) {
        ++fSaturated;
        continue;
      }
      // The calibrator's hit of this cell gives the charge back to within one ADC count.
      const rb::CellHit* found = nullptr;
      for (const rb::CellHit& c : hits)
        if (c.Channel() == d.Channel()) found = &c;
      Require(found && std::abs(cal.GetPECorr(*found, 0) - h.pecorr) <= control / 100 * (1 + 1e-6),
              "replayed charge within one ADC count");
    }
  }

  void endJob() override {
    Require(fRuns == 1 && int(fSeen) == fEvents && fSaturated == 1, "one run, every event, one saturated charge");
  }

 private:
  void Require(bool ok, const char* what) const {
    if (!ok) throw cet::exception("LemReplayCheck") << "failed: " << what << " (event " << fSeen << ")";
  }

  std::string fHitLabel;
  int fEvents;
  std::vector<lem::EventSummary> fStored;
  unsigned fSeen = 0;
  int fRuns = 0;
  int fSaturated = 0;
};

}  // namespace lemtest

DEFINE_ART_MODULE(lemtest::LemReplayCheck)
