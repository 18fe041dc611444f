#ifndef fhiclcpp_exception_h
#define fhiclcpp_exception_h
// fhicl::exception: the coded exception every configuration fault throws. The category is the
// text of the code ("Can't find key", "Type mismatch", "Parse error", ...); the message names the
// full key and, where known, the file:line:column of the definition.

#include "cetlib_except/coded_exception.h"

#include <string>

namespace fhicl {

enum error {
  incomplete_key,       ///< a key that is malformed ("a..b", "a[x]")
  unimplemented,
  cant_find,            ///< no such key (or a reference to a name not defined yet)
  cant_happen,
  cant_insert,          ///< put() of a key that is already present, or into a non-table
  number_is_too_large,  ///< a value out of the range of the requested type
  parse_error,          ///< bad FHiCL text, unreadable or missing include, include cycle
  type_mismatch,        ///< a value that does not convert to the requested type
  protection_violation, ///< assignment to a name defined with @protect_error
  other
};

namespace detail {
/// The category text of an error code.
std::string translate(error code);
} // namespace detail

using exception = cet::coded_exception<error, detail::translate>;

} // namespace fhicl

#endif
