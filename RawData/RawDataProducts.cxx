// Event-file registration of the raw-data records as framework products, made when the library
// loads: the art::Wrapper codecs of their collections and the codecs of pointers to digits.
#include "RawData/DAQHeader.h"
#include "RawData/FlatDAQData.h"
#include "RawData/RawDigit.h"
#include "RawData/RawTrigger.h"
#include "art/Framework/IO/Root/Dictionary.h"

namespace {
const bool kRegistered = [] {
  art::io::registerWrapper<std::vector<rawdata::RawDigit>>();
  art::io::registerWrapper<std::vector<rawdata::RawTrigger>>();
  art::io::registerWrapper<std::vector<rawdata::DAQHeader>>();
  art::io::registerWrapper<std::vector<rawdata::FlatDAQData>>();
  art::io::registerPtr<rawdata::RawDigit>();
  return true;
}();
}  // namespace
