#include "canvas/Persistency/Common/ProductTypes.h"

#include <typeindex>
#include <unordered_map>

namespace art::detail {
  namespace {
    std::unordered_map<std::type_index, ProductType>&
    table()
    {
      static std::unordered_map<std::type_index, ProductType> t;
      return t;
    }
    std::unordered_map<std::type_index, ProductType>&
    byWrapper()
    {
      static std::unordered_map<std::type_index, ProductType> t;
      return t;
    }
  } // namespace

  void
  addProductType(ProductType const& p)
  {
    table().emplace(std::type_index(*p.type), p);
    byWrapper().emplace(std::type_index(*p.wrapperType), p);
  }

  ProductType const*
  findProductTypeOfWrapper(std::type_info const& t)
  {
    auto const it = byWrapper().find(std::type_index(t));
    return it == byWrapper().end() ? nullptr : &it->second;
  }

  ProductType const*
  findProductType(std::type_info const& t)
  {
    auto const it = table().find(std::type_index(t));
    return it == table().end() ? nullptr : &it->second;
  }
} // namespace art::detail
