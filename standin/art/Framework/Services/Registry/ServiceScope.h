#pragma once
namespace art {
  /// LEGACY services are shared by everything in the job; SHARED is accepted and treated alike
  /// (the event loop has one thread).
  enum class ServiceScope { LEGACY, SHARED };
}
