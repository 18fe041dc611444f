// An invariant check that stays on in every build, whatever NDEBUG says: a violated condition
// stops the job with the usual failed-assertion line quoting the condition.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace util::detail {
[[noreturn]] inline void AssertFail(const char* cond, const char* file, int line, const char* func)
{
  std::fprintf(stderr, "%s:%d: %s: Assertion `%s' failed.\n", file, line, func, cond);
  std::fflush(stderr);
  std::abort();
}
}  // namespace util::detail

/// Stops the process (abort) with "file:line: function: Assertion `cond' failed." when cond is
/// false. Never compiled out.
#define ONYX_ASSERT(cond) \
  ((cond) ? (void)0 : ::util::detail::AssertFail(#cond, __FILE__, __LINE__, __PRETTY_FUNCTION__))
