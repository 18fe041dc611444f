#include "art/Framework/Core/Worker.h"

namespace art {
  Worker::~Worker() = default;

  namespace {
    /// Adds the real time of one event call to its worker's account, also when it throws.
    struct Account {
      std::chrono::steady_clock::duration& time;
      std::uint64_t& calls;
      std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
      ~Account()
      {
        time += std::chrono::steady_clock::now() - start;
        ++calls;
      }
    };
  } // namespace

  bool
  Worker::processEvent(EventPrincipal& ep)
  {
    detail::ScopedModuleContext ctx(&fDescription);
    Account account{fTime, fCalls};
    return implEvent(ep);
  }

  void
  Worker::writeEvent(EventPrincipal const& ep)
  {
    detail::ScopedModuleContext ctx(&fDescription);
    Account account{fTime, fCalls};
    implWriteEvent(ep);
  }
} // namespace art
