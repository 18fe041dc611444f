#include "art/Framework/IO/Root/FileLayout.h"

#include "art/Framework/IO/Root/Dictionary.h"

namespace art::io {
  void
  registerBuiltinProducts()
  {
    static bool const done = [] {
      registerWrapper<int>();
      registerWrapper<unsigned int>();
      registerWrapper<double>();
      registerWrapper<std::vector<int>>();
      registerWrapper<std::vector<float>>();
      registerWrapper<std::vector<double>>();
      registerPtr<int>();
      registerPtr<float>();
      registerAssns<int, float>();
      registerAssns<int, int>();
      registerAssns<float, int>();
      return true;
    }();
    (void)done;
  }
} // namespace art::io
