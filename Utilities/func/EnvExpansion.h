// Environment-variable expansion of configured paths: "$NAME" and "${NAME}" (NAME letters, digits
// and underscores, not starting with a digit) become the variable's value. Nothing else is
// interpreted: no "~", no command substitution, no globbing, no recursion into the values, and
// no shell is ever involved, so a configured path cannot run anything.
#pragma once

#include <cctype>
#include <cstdlib>
#include <string>

#include "cetlib_except/exception.h"

namespace util {

namespace detail {
inline bool IsEnvNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
inline bool IsEnvNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
}  // namespace detail

/// `text` with every "$NAME" and "${NAME}" replaced by the value of that variable. A "$" not
/// followed by a name and an unterminated "${" stay as written. An unset variable throws
/// cet::exception "Configuration" naming it and `text` (a silently empty prefix would turn
/// "$DIR/lib/" into "/lib/").
inline std::string EnvExpansion(const std::string& text)
{
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '$') {
      out += text[i++];
      continue;
    }
    const bool braced = i + 1 < text.size() && text[i + 1] == '{';
    const std::size_t begin = i + (braced ? 2 : 1);
    std::size_t end = begin;
    if (end < text.size() && detail::IsEnvNameStart(text[end])) {
      ++end;
      while (end < text.size() && detail::IsEnvNameChar(text[end])) ++end;
    }
    if (end == begin || (braced && (end >= text.size() || text[end] != '}'))) {
      // No name, or "${" without a closing brace right after the name: keep the "$" literally.
      out += text[i++];
      continue;
    }
    const std::string name = text.substr(begin, end - begin);
    const char* value = std::getenv(name.c_str());
    if (value == nullptr)
      throw cet::exception("Configuration")
        << "environment variable \"" << name << "\" is not set; it is needed to expand \"" << text << "\"\n";
    out += value;
    i = end + (braced ? 1 : 0);
  }
  return out;
}

}  // namespace util
