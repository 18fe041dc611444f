// Event-file registration of the simulation records as framework products (made when the library
// loads), with the associations the transport and reweighting stages put to the generator records.
#include "Simulation/FLSHitList.h"
#include "Simulation/FilterFlags.h"
#include "Simulation/GENIEReweightTable.h"
#include "Simulation/Particle.h"
#include "Simulation/PhotonSignal.h"
#include "art/Framework/IO/Root/Dictionary.h"
#include "nusimdata/SimulationBase/MCTruth.h"

namespace {
template <class T>
void Collection()
{
  art::io::registerWrapper<std::vector<T>>();
  art::io::registerPtr<T>();
}

const bool kRegistered = [] {
  Collection<sim::FLSHit>();
  Collection<sim::FLSHitList>();
  Collection<sim::PhotonSignal>();
  Collection<sim::Particle>();
  Collection<rwgt::GENIEReweightTable>();
  Collection<sim::FilterFlags>();
  art::io::registerAssns<simb::MCTruth, sim::Particle>();
  art::io::registerAssns<simb::MCTruth, sim::FLSHitList>();
  art::io::registerAssns<simb::MCTruth, rwgt::GENIEReweightTable>();
  return true;
}();
}  // namespace
