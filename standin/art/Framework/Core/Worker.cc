#include "art/Framework/Core/Worker.h"

namespace art {
  Worker::~Worker() = default;

  bool
  Worker::processEvent(EventPrincipal& ep)
  {
    detail::ScopedModuleContext ctx(&fDescription);
    auto const start = std::chrono::steady_clock::now();
    struct Account {
      Worker& w;
      std::chrono::steady_clock::time_point start;
      ~Account()
      {
        w.fTime += std::chrono::steady_clock::now() - start;
        ++w.fCalls;
      }
    } account{*this, start};
    return implEvent(ep);
  }
} // namespace art
