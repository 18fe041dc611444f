#include "art/Framework/Core/detail/FinderBase.h"
#include "art/Framework/Core/FindOneP.h"

namespace art::detail {
  void
  throwInvalidFinder(char const* finder, std::string const& tag)
  {
    throw Exception(errors::LogicError)
      << finder << ": invalid query: no association was found under \"" << tag << "\"\n";
  }

  void
  throwFinderRange(char const* finder, std::size_t i, std::size_t size)
  {
    throw Exception(errors::LogicError)
      << finder << ": index " << i << " is out of range (size " << size << ")\n";
  }

  void
  throwManyPartners(char const* finder, std::size_t i, std::size_t n)
  {
    throw Exception(errors::LogicError)
      << finder << ": reference " << i << " has " << n << " partners; use FindManyP\n";
  }
} // namespace art::detail
