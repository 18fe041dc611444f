#ifndef cetlib_getenv_h
#define cetlib_getenv_h

#include <string>

namespace cet {

/// The value of environment variable `name`; throws cet::exception("getenv") when it is unset.
std::string getenv(std::string const& name);

} // namespace cet

#endif
