#include "canvas/Utilities/Exception.h"

namespace art::ExceptionDetail {
  std::string
  translate(errors::ErrorCodes code)
  {
    switch (code) {
#define ART_CODE_NAME(c)                                                                         \
  case errors::c:                                                                                \
    return #c
      ART_CODE_NAME(OtherArt);
      ART_CODE_NAME(StdException);
      ART_CODE_NAME(Unknown);
      ART_CODE_NAME(BadAlloc);
      ART_CODE_NAME(BadExceptionType);
      ART_CODE_NAME(ProductNotFound);
      ART_CODE_NAME(DictionaryNotFound);
      ART_CODE_NAME(InsertFailure);
      ART_CODE_NAME(Configuration);
      ART_CODE_NAME(LogicError);
      ART_CODE_NAME(UnimplementedFeature);
      ART_CODE_NAME(InvalidReference);
      ART_CODE_NAME(TypeConversion);
      ART_CODE_NAME(NullPointerError);
      ART_CODE_NAME(EventTimeout);
      ART_CODE_NAME(DataCorruption);
      ART_CODE_NAME(ScheduleExecutionFailure);
      ART_CODE_NAME(EventProcessorFailure);
      ART_CODE_NAME(EndPathsFailure);
      ART_CODE_NAME(FileOpenError);
      ART_CODE_NAME(FileReadError);
      ART_CODE_NAME(FatalRootError);
      ART_CODE_NAME(MismatchedInputFiles);
      ART_CODE_NAME(CatalogServiceError);
      ART_CODE_NAME(ProductDoesNotSupportViews);
      ART_CODE_NAME(ProductDoesNotSupportPtr);
      ART_CODE_NAME(SystemError);
      ART_CODE_NAME(ProductRegistrationFailure);
      ART_CODE_NAME(ProductPutFailure);
      ART_CODE_NAME(ServiceNotFound);
      ART_CODE_NAME(FileWriteError);
#undef ART_CODE_NAME
    }
    return "UnknownCode";
  }
} // namespace art::ExceptionDetail
