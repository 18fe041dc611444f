#include "canvas/Persistency/Common/Ptr.h"
#include "canvas/Utilities/TypeID.h"

namespace art::detail {
  void
  throwPtrError(errors::ErrorCodes code, char const* what, ProductID id, std::size_t key,
                std::type_info const& type)
  {
    throw Exception(code) << "art::Ptr<" << canonicalClassName(type) << ">: " << what
                          << " (ProductID " << id << ", key " << key << ")\n";
  }
} // namespace art::detail
