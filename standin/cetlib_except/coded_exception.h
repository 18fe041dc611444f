#ifndef cetlib_except_coded_exception_h
#define cetlib_except_coded_exception_h
// cet::coded_exception<Code, translate>: a cet::exception whose category is the text that
// `translate` gives for an enumerated code; the code is kept for programs that act on it.

#include "cetlib_except/exception.h"

#include <string>

namespace cet {

template <class Code, std::string (*translate)(Code)>
class coded_exception : public exception {
public:
  explicit coded_exception(Code code) : exception(translate(code)), fCode(code) {}
  coded_exception(Code code, std::string const& message) : exception(translate(code), message), fCode(code) {}
  coded_exception(Code code, std::string const& message, exception const& cause)
    : exception(translate(code), message, cause), fCode(code)
  {}

  /// The code this exception was made with.
  Code categoryCode() const noexcept { return fCode; }
  /// The code as an integer (for exit statuses).
  int returnCode() const noexcept { return static_cast<int>(fCode); }

  /// The category text of a code.
  static std::string codeToString(Code code) { return translate(code); }

private:
  Code fCode;
};

} // namespace cet

#endif
