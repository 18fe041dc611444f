#pragma once
// art::Exception: the framework's coded exception. Its category is the name of its code
// ("ProductNotFound"), and returnCode() is the code's number, which the art program uses as its
// exit status.

#include "cetlib_except/coded_exception.h"

#include <string>

namespace art {
  namespace errors {
    // The numbering is fixed: job scripts compare exit statuses against it.
    enum ErrorCodes {
      OtherArt = 1,
      StdException,
      Unknown,
      BadAlloc,
      BadExceptionType,
      ProductNotFound,
      DictionaryNotFound,
      InsertFailure,
      Configuration,
      LogicError,
      UnimplementedFeature,
      InvalidReference,
      TypeConversion,
      NullPointerError,
      EventTimeout,
      DataCorruption,
      ScheduleExecutionFailure,
      EventProcessorFailure,
      EndPathsFailure,
      FileOpenError,
      FileReadError,
      FatalRootError,
      MismatchedInputFiles,
      CatalogServiceError,
      ProductDoesNotSupportViews,
      ProductDoesNotSupportPtr,
      SystemError,
      ProductRegistrationFailure,
      ProductPutFailure,
      ServiceNotFound,
      FileWriteError
    };
  } // namespace errors

  namespace ExceptionDetail {
    /// The name of an error code, e.g. "ProductNotFound"; "UnknownCode" for a number outside the list.
    std::string translate(errors::ErrorCodes);
  }

  class Exception : public cet::coded_exception<errors::ErrorCodes, ExceptionDetail::translate> {
  public:
    using Base = cet::coded_exception<errors::ErrorCodes, ExceptionDetail::translate>;
    explicit Exception(errors::ErrorCodes code) : Base(code) {}
    Exception(errors::ErrorCodes code, std::string const& message) : Base(code, message) {}
    Exception(errors::ErrorCodes code, std::string const& message, cet::exception const& cause)
      : Base(code, message, cause)
    {}
  };
} // namespace art
