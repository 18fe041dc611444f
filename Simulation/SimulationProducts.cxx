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
const bool kRegistered = [] {
  art::io::registerCollection<sim::FLSHit>();
  art::io::registerCollection<sim::FLSHitList>();
  art::io::registerCollection<sim::PhotonSignal>();
  art::io::registerCollection<sim::Particle>();
  art::io::registerCollection<rwgt::GENIEReweightTable>();
  art::io::registerCollection<sim::FilterFlags>();
  art::io::registerAssns<simb::MCTruth, sim::Particle>();
  art::io::registerAssns<simb::MCTruth, sim::FLSHitList>();
  art::io::registerAssns<simb::MCTruth, rwgt::GENIEReweightTable>();
  return true;
}();
}  // namespace
