#include "canvas/Persistency/Common/EDProduct.h"
#include "canvas/Persistency/Common/EDProductGetter.h"

namespace art {
  EDProduct::~EDProduct() = default;
  EDProductGetter::~EDProductGetter() = default;

  namespace {
    EDProductGetter const* gCurrentGetter = nullptr;
  }

  EDProductGetter const*
  detail::currentProductGetter()
  {
    return gCurrentGetter;
  }

  void
  detail::setCurrentProductGetter(EDProductGetter const* g)
  {
    gCurrentGetter = g;
  }
} // namespace art
