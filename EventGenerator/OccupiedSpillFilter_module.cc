// Stops the path for simulated spills with nothing to simulate: no or an empty truth collection,
// a first interaction without particles, and optionally no deposits or no raw digits.
#include <string>
#include <vector>

#include "RawData/RawDigit.h"
#include "Simulation/FLSHitList.h"
#include "art/Framework/Core/EDFilter.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "art/Framework/Principal/Handle.h"
#include "messagefacility/MessageLogger/MessageLogger.h"
#include "nusimdata/SimulationBase/MCTruth.h"

namespace evgen {

class OccupiedSpillFilter : public art::EDFilter {
public:
  explicit OccupiedSpillFilter(fhicl::ParameterSet const& pset) { reconfigure(pset); }
  void reconfigure(fhicl::ParameterSet const& pset);
  bool filter(art::Event& evt) override;

private:
  template <class T>
  bool Present(art::Event& evt, const std::string& label, const char* what) const;

  std::string fGenLabel, fG4GenLabel, fDAQLabel;
  bool fCheckG4Gen = false, fCheckDAQ = false;
};

void OccupiedSpillFilter::reconfigure(fhicl::ParameterSet const& pset) {
  fGenLabel = pset.get<std::string>("GenLabel");
  fG4GenLabel = pset.get<std::string>("G4GenLabel");
  fDAQLabel = pset.get<std::string>("DAQLabel");
  fCheckG4Gen = pset.get<bool>("CheckG4Gen");
  fCheckDAQ = pset.get<bool>("CheckDAQ");
}

// True when the vector under `label` exists and is not empty; else logs why.
template <class T>
bool OccupiedSpillFilter::Present(art::Event& evt, const std::string& label, const char* what) const {
  art::Handle<std::vector<T>> h;
  evt.getByLabel(label, h);
  if (!h.isValid()) {
    mf::LogError("OccupiedSpillFilter") << "No " << what << " object. \n";
    return false;
  }
  if (h->empty()) {
    mf::LogError("OccupiedSpillFilter") << "Empty " << what << " object. \n";
    return false;
  }
  return true;
}

bool OccupiedSpillFilter::filter(art::Event& evt) {
  if (!Present<simb::MCTruth>(evt, fGenLabel, "MCTruth")) return false;
  if (fCheckG4Gen && !Present<sim::FLSHitList>(evt, fG4GenLabel, "FLSHit")) return false;
  if (fCheckDAQ && !Present<rawdata::RawDigit>(evt, fDAQLabel, "RawDigit")) return false;
  art::Handle<std::vector<simb::MCTruth>> truths;
  evt.getByLabel(fGenLabel, truths);
  return truths->front().NParticles() != 0;
}

}  // namespace evgen

DEFINE_ART_MODULE(evgen::OccupiedSpillFilter)
