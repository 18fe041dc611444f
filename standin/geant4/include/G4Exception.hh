// G4Exception: the engine's error report. Fatal severities throw G4ExceptionError (so a job
// ends through its framework, which closes its files); RunMustBeAborted and
// EventMustBeAborted throw too; JustWarning prints to stderr and returns.
#pragma once

#include <sstream>
#include <stdexcept>
#include <string>

#include "G4ExceptionSeverity.hh"

/// Thrown for every severity but JustWarning; what() holds "origin (code): message".
class G4ExceptionError : public std::runtime_error {
 public:
  G4ExceptionError(const std::string& origin, const std::string& code, G4ExceptionSeverity severity,
                   const std::string& message);
  const std::string& Origin() const { return fOrigin; }
  const std::string& Code() const { return fCode; }
  const std::string& Message() const { return fMessage; }
  G4ExceptionSeverity Severity() const { return fSeverity; }

 private:
  std::string fOrigin, fCode, fMessage;
  G4ExceptionSeverity fSeverity;
};

using G4ExceptionDescription = std::ostringstream;

void G4Exception(const char* originOfException, const char* exceptionCode, G4ExceptionSeverity severity,
                 const char* description);
void G4Exception(const char* originOfException, const char* exceptionCode, G4ExceptionSeverity severity,
                 G4ExceptionDescription& description);
void G4Exception(const char* originOfException, const char* exceptionCode, G4ExceptionSeverity severity,
                 G4ExceptionDescription& description, const char* comments);
