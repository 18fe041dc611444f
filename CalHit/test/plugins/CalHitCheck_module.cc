// Test analyzer: checks the hit maker's products against its input. Each event's hits must be
// the digits under "DigitLabel" minus those on the "Removed" channels ([plane, cell] pairs), in
// digit order, with plane, cell, TDC and simulation bit of their digit and positive PE, and
// one-sample hits at TDC x 15.625 ns minus "ExpectedTimeShift" (ns, default 0); each run must
// carry the mask int "ExpectedMask". With "CheckRecoHits" (default false) every hit must also
// calibrate at the cell centre. Any difference stops the job naming it.
#include <cmath>
#include <string>
#include <vector>

#include "Calibrator/Calibrator.h"
#include "RawData/RawDigit.h"
#include "RecoBaseHit/CellHit.h"
#include "art/Framework/Core/EDAnalyzer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "art/Framework/Principal/Run.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "cetlib_except/exception.h"

namespace calhittest {

class CalHitCheck : public art::EDAnalyzer {
public:
  explicit CalHitCheck(const fhicl::ParameterSet& pset)
    : art::EDAnalyzer(pset), fHitLabel(pset.get<std::string>("HitLabel")),
      fDigitLabel(pset.get<std::string>("DigitLabel")),
      fRemoved(pset.get<std::vector<std::vector<int>>>("Removed", {})),
      fExpectedMask(pset.get<int>("ExpectedMask")), fTimeShift(pset.get<double>("ExpectedTimeShift", 0)),
      fCheckRecoHits(pset.get<bool>("CheckRecoHits", false))
  {
  }

  void endRun(const art::Run& run) override
  {
    art::Handle<int> mask;
    run.getByLabel(fHitLabel, mask);
    if (*mask != fExpectedMask)
      throw cet::exception("CalHitCheck") << "run " << run.run() << ": mask " << *mask << ", expected " << fExpectedMask;
  }

  void analyze(const art::Event& evt) override
  {
    art::Handle<std::vector<rawdata::RawDigit>> digits;
    evt.getByLabel(fDigitLabel, digits);
    art::Handle<std::vector<rb::CellHit>> hits;
    evt.getByLabel(fHitLabel, hits);
    std::size_t k = 0;
    for (const rawdata::RawDigit& d : *digits) {
      const int plane = int(d.Channel() >> 16), cell = int(d.Channel() & 0xFFFF);
      bool removed = false;
      for (const std::vector<int>& r : fRemoved) removed |= r.at(0) == plane && r.at(1) == cell;
      if (removed) continue;
      if (k >= hits->size())
        throw cet::exception("CalHitCheck") << "event " << evt.event() << ": only " << hits->size() << " hits";
      const rb::CellHit& h = (*hits)[k++];
      if (h.Plane() != plane || h.Cell() != cell || h.TDC() != d.TDC() || h.IsMC() != d.IsMC() || !(h.PE() > 0) ||
          h.NADC() != d.NADC())
        throw cet::exception("CalHitCheck") << "event " << evt.event() << ": hit " << k - 1 << " is " << h
                                            << ", not the hit of digit (" << plane << ", " << cell << ")";
      if (fCheckRecoHits && !(art::ServiceHandle<calib::Calibrator>()->GetPECorr(h, 0) > 0))
        throw cet::exception("CalHitCheck") << "event " << evt.event() << ": hit " << k - 1 << " does not calibrate";
      if (d.NADC() == 1 && std::fabs(h.TNS() - (d.TDC() * 15.625 - fTimeShift)) > 1e-3)
        throw cet::exception("CalHitCheck") << "event " << evt.event() << ": hit " << k - 1 << " at " << h.TNS()
                                            << " ns, expected " << d.TDC() * 15.625 - fTimeShift;
    }
    if (k != hits->size())
      throw cet::exception("CalHitCheck") << "event " << evt.event() << ": " << hits->size() << " hits, expected " << k;
    ++fEvents;
  }

  void endJob() override
  {
    if (fEvents == 0) throw cet::exception("CalHitCheck") << "no event checked";
  }

private:
  std::string fHitLabel, fDigitLabel;
  std::vector<std::vector<int>> fRemoved;
  int fExpectedMask;
  double fTimeShift;
  bool fCheckRecoHits;
  int fEvents = 0;
};

}  // namespace calhittest

DEFINE_ART_MODULE(calhittest::CalHitCheck)
