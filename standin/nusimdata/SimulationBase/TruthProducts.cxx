// Event-file registration of the generator truth records as framework products (made when the
// library loads), with the associations the generator puts between them.
#include "art/Framework/IO/Root/Dictionary.h"
#include "nusimdata/SimulationBase/GTruth.h"
#include "nusimdata/SimulationBase/MCFlux.h"
#include "nusimdata/SimulationBase/MCTruth.h"

namespace {
const bool kRegistered = [] {
  art::io::registerWrapper<std::vector<simb::MCTruth>>();
  art::io::registerWrapper<std::vector<simb::MCFlux>>();
  art::io::registerWrapper<std::vector<simb::GTruth>>();
  art::io::registerWrapper<std::vector<simb::MCParticle>>();
  art::io::registerPtr<simb::MCTruth>();
  art::io::registerPtr<simb::MCFlux>();
  art::io::registerPtr<simb::GTruth>();
  art::io::registerAssns<simb::MCTruth, simb::MCFlux>();
  art::io::registerAssns<simb::MCTruth, simb::GTruth>();
  return true;
}();
}  // namespace
