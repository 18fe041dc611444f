#include "canvas/Persistency/Common/EDProduct.h"
#include "canvas/Persistency/Common/EDProductGetter.h"

namespace art {
  EDProduct::~EDProduct() = default;
  EDProductGetter::~EDProductGetter() = default;

  ProductElements
  ProductElements::of(EDProduct const* p)
  {
    ProductElements e;
    e.product = p;
    if (!p || p->elementType() == typeid(void))
      return e;
    e.type = &p->elementType();
    e.count = p->elementCount();
    e.first = static_cast<char const*>(p->elementAddress(0));
    if (e.count >= 2)
      e.stride = static_cast<std::size_t>(static_cast<char const*>(p->elementAddress(1)) - e.first);
    return e;
  }

  EDProductGetter const* detail::gCurrentProductGetter = nullptr;

  void
  detail::setCurrentProductGetter(EDProductGetter const* g)
  {
    gCurrentProductGetter = g;
  }
} // namespace art
