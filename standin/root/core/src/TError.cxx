#include "TError.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "VariadicMessage.h"

Int_t gErrorIgnoreLevel = kUnset;

namespace {

std::atomic<ErrorHandlerFunc_t> gHandler{&DefaultErrorHandler};

const char* LevelName(Int_t level) {
  if (level >= kFatal) return "Fatal";
  if (level >= kSysError) return "SysError";
  if (level >= kBreak) return "Break";
  if (level >= kError) return "Error";
  if (level >= kWarning) return "Warning";
  if (level >= kInfo) return "Info";
  return "Print";
}

std::string FormatV(const char* fmt, std::va_list ap) {
  if (!fmt) return {};
  std::va_list copy;
  va_copy(copy, ap);
  char small[512];
  int n = std::vsnprintf(small, sizeof small, fmt, copy);
  va_end(copy);
  if (n < 0) return fmt;
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, n);
  std::string out(static_cast<size_t>(n), '\0');
  std::vsnprintf(out.data(), out.size() + 1, fmt, ap);
  return out;
}

}  // namespace

ErrorHandlerFunc_t SetErrorHandler(ErrorHandlerFunc_t newhandler) {
  return gHandler.exchange(newhandler ? newhandler : &DefaultErrorHandler);
}

ErrorHandlerFunc_t GetErrorHandler() { return gHandler.load(); }

void DefaultErrorHandler(Int_t level, Bool_t, const char* location, const char* msg) {
  std::string line;
  if (level < kInfo && (!location || !*location)) {
    line = msg ? msg : "";
  } else {
    line = LevelName(level);
    if (location && *location) {
      line += " in <";
      line += location;
      line += ">";
    }
    line += ": ";
    line += msg ? msg : "";
  }
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void ErrorHandler(Int_t level, const char* location, const char* fmt, std::va_list ap) {
  if (level < gErrorIgnoreLevel) return;
  const int savedErrno = errno;
  std::string msg = FormatV(fmt, ap);
  if (level >= kSysError && level < kFatal && savedErrno != 0) {
    msg += " (";
    msg += std::strerror(savedErrno);
    msg += ")";
  }
  gHandler.load()(level, kFALSE, location, msg.c_str());
}

ROOT_DEFINE_VARIADIC_MESSAGE_(Info, , ErrorHandler, kInfo)
ROOT_DEFINE_VARIADIC_MESSAGE_(Warning, , ErrorHandler, kWarning)
ROOT_DEFINE_VARIADIC_MESSAGE_(Error, , ErrorHandler, kError)
ROOT_DEFINE_VARIADIC_MESSAGE_(SysError, , ErrorHandler, kSysError)
ROOT_DEFINE_VARIADIC_MESSAGE_(Break, , ErrorHandler, kBreak)
ROOT_DEFINE_VARIADIC_MESSAGE_(Fatal, , ErrorHandler, kFatal)
