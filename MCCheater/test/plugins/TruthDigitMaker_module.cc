// Test producer: simulated raw digits in time with the photon signals of "SignalLabel": one
// single-sample (version 0) digit per cell with signals, its TDC at the cell's earliest signal
// ("TDCTickNS" per count) and its ADC the cell's photo-electrons; plus "ExtraDigits:
// [[plane, cell, tdc, adc], ...]" in cells of the caller's choice. "EmptyEvents: [n, ...]" get an
// empty collection.
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "DAQChannelMap/DAQChannelMap.h"
#include "Geometry/Geometry.h"
#include "RawData/RawDigit.h"
#include "Simulation/PhotonSignal.h"
#include "art/Framework/Core/EDProducer.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Services/Registry/ServiceHandle.h"
#include "fhiclcpp/ParameterSet.h"

namespace cheattest {

class TruthDigitMaker : public art::EDProducer {
public:
  explicit TruthDigitMaker(const fhicl::ParameterSet& pset)
    : fSignalLabel(pset.get<std::string>("SignalLabel", "photrans")),
      fTDCTickNS(pset.get<double>("TDCTickNS", 15.625)),
      fNoise(pset.get<std::vector<std::vector<int>>>("ExtraDigits", {})),
      fEmptyEvents(pset.get<std::vector<unsigned int>>("EmptyEvents", {}))
  {
    produces<std::vector<rawdata::RawDigit>>();
  }

  void produce(art::Event& evt) override
  {
    const int det = art::ServiceHandle<geo::Geometry>()->DetId();
    struct Cell {
      double t = 1e300;
      int pe = 0;
    };
    std::map<std::pair<int, int>, Cell> cells;
    for (const sim::PhotonSignal& s : *evt.getValidHandle<std::vector<sim::PhotonSignal>>(fSignalLabel)) {
      Cell& c = cells[{s.Plane(), s.Cell()}];
      c.t = std::min(c.t, s.TimeMean());
      c.pe += s.NPhoton();
    }
    auto out = std::make_unique<std::vector<rawdata::RawDigit>>();
    const auto add = [&](int plane, int cell, int tdc, int adc) {
      rawdata::RawDigit d(daqchannelmap::DAQChannelMap::encodeLChan(det, unsigned(plane), unsigned(cell)), 0,
                          {static_cast<int16_t>(std::min(adc, 4095))}, tdc);
      d.SetVersion(0);
      d.SetMC();
      out->push_back(d);
    };
    for (const auto& [pc, c] : cells)
      add(pc.first, pc.second, static_cast<int>(std::lround(c.t / fTDCTickNS)), std::max(20, c.pe));
    for (const auto& n : fNoise) add(n.at(0), n.at(1), n.at(2), n.at(3));
    if (std::find(fEmptyEvents.begin(), fEmptyEvents.end(), evt.event()) != fEmptyEvents.end()) out->clear();
    evt.put(std::move(out));
  }

private:
  std::string fSignalLabel;
  double fTDCTickNS;
  std::vector<std::vector<int>> fNoise;
  std::vector<unsigned int> fEmptyEvents;
};

}  // namespace cheattest

DEFINE_ART_MODULE(cheattest::TruthDigitMaker)
