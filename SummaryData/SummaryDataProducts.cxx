// Event-file registration of the summary records as framework products, made when the library
// loads, so that every job that links the records can write and read them. This file is linked
// after the generated dictionary (see CMakeLists.txt): the records' own codecs must be registered
// before their wrappers refer to them.
#include "SummaryData/CosmicExposure.h"
#include "SummaryData/DataRunNumInMC.h"
#include "SummaryData/POTSum.h"
#include "SummaryData/RunData.h"
#include "SummaryData/SpillData.h"
#include "SummaryData/SubRunData.h"
#include "art/Framework/IO/Root/Dictionary.h"

namespace {
const bool kRegistered = [] {
  art::io::registerWrapper<sumdata::RunData>();
  art::io::registerWrapper<sumdata::SubRunData>();
  art::io::registerWrapper<sumdata::POTSum>();
  art::io::registerWrapper<sumdata::CosmicExposure>();
  art::io::registerWrapper<sumdata::DataRunNumInMC>();
  art::io::registerWrapper<sumdata::SpillData>();
  return true;
}();
}  // namespace
