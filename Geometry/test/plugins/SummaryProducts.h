// Event-file registration of the summary records as framework products (art::Wrapper codecs),
// made when a test plug-in is loaded.
#pragma once

#include "SummaryData/CosmicExposure.h"
#include "SummaryData/DataRunNumInMC.h"
#include "SummaryData/POTSum.h"
#include "SummaryData/RunData.h"
#include "SummaryData/SpillData.h"
#include "SummaryData/SubRunData.h"
#include "art/Framework/IO/Root/Dictionary.h"

namespace geotest {
inline const bool kSummaryProductsRegistered = [] {
  art::io::registerWrapper<sumdata::RunData>();
  art::io::registerWrapper<sumdata::SubRunData>();
  art::io::registerWrapper<sumdata::POTSum>();
  art::io::registerWrapper<sumdata::CosmicExposure>();
  art::io::registerWrapper<sumdata::DataRunNumInMC>();
  art::io::registerWrapper<sumdata::SpillData>();
  return true;
}();
}  // namespace geotest
