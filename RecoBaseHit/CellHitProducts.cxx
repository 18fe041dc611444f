// Event-file registration of the hit records as framework products (made when the library loads).
#include "RecoBaseHit/CellHit.h"
#include "RecoBaseHit/RecoHit.h"
#include "art/Framework/IO/Root/Dictionary.h"

namespace {
const bool kRegistered = [] {
  art::io::registerWrapper<std::vector<rb::CellHit>>();
  art::io::registerWrapper<std::vector<rb::RecoHit>>();
  art::io::registerPtr<rb::CellHit>();
  art::io::registerAssns<rawdata::RawDigit, rb::CellHit>();
  return true;
}();
}  // namespace
