#include "RootPrimitiveCleanup.h"

#include <atomic>

namespace {
std::atomic<ROOT::Internal::PrimitiveCleanup_t> gCleanup{nullptr};
}  // namespace

void ROOT::Internal::SetPrimitiveCleanup(PrimitiveCleanup_t cleanup) { gCleanup = cleanup; }

void ROOT::Internal::NotifyPrimitiveDeleted(TObject* obj) {
  if (PrimitiveCleanup_t cleanup = gCleanup.load()) cleanup(obj);
}
