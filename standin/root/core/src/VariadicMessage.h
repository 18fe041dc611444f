// The printf-style message functions (the free ones of TError.h and TObject's): each only
// packs its arguments into a va_list for one sink.
#pragma once

#include <cstdarg>

/// Defines `void fn(const char* where, const char* fmt, ...) qualifiers`, which passes
/// (level, where, fmt, the arguments) to `sink`.
#define ROOT_DEFINE_VARIADIC_MESSAGE_(fn, qualifiers, sink, level) \
  void fn(const char* where, const char* fmt, ...) qualifiers {    \
    std::va_list ap;                                               \
    va_start(ap, fmt);                                             \
    sink(level, where, fmt, ap);                                   \
    va_end(ap);                                                    \
  }
