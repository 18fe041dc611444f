// ROOT-style diagnostics on stderr: "Error in <Class::Method>: text". Messages below
// gErrorIgnoreLevel are dropped; nothing here ever aborts the process.
#pragma once

#include <cstdarg>

#include "RtypesCore.h"

constexpr Int_t kUnset = -1;
constexpr Int_t kPrint = 0;
constexpr Int_t kInfo = 1000;
constexpr Int_t kWarning = 2000;
constexpr Int_t kError = 3000;
constexpr Int_t kBreak = 4000;
constexpr Int_t kSysError = 5000;
constexpr Int_t kFatal = 6000;

/// Messages with a level below this are not printed (default kUnset: print everything).
extern Int_t gErrorIgnoreLevel;

/// Receives every message that passes gErrorIgnoreLevel. `abort` is always false here.
typedef void (*ErrorHandlerFunc_t)(Int_t level, Bool_t abort, const char* location,
                                   const char* msg);

/// Installs a handler (nullptr restores the default); returns the previous one.
ErrorHandlerFunc_t SetErrorHandler(ErrorHandlerFunc_t newhandler);
/// The handler in use.
ErrorHandlerFunc_t GetErrorHandler();
/// Prints "<Type> in <location>: msg" (or "<Type>: msg" without location) to stderr as one write.
void DefaultErrorHandler(Int_t level, Bool_t abort, const char* location, const char* msg);

/// Formats and dispatches one message of the given level.
void ErrorHandler(Int_t level, const char* location, const char* fmt, std::va_list ap);

/// "Info in <location>: ..." (printf-style format).
void Info(const char* location, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
/// "Warning in <location>: ...".
void Warning(const char* location, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
/// "Error in <location>: ...".
void Error(const char* location, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
/// "SysError in <location>: ... (errno text)".
void SysError(const char* location, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
/// "Break in <location>: ...".
void Break(const char* location, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
/// "Fatal in <location>: ..."; unlike ROOT it does not abort: the caller decides what follows.
void Fatal(const char* location, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
