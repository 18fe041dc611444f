// The display server's own reading of a request, apart from its connections (the HTTP framing is
// Boost.Beast's): the target's path and query, the token check, form fields, numbers and the
// window paths. Pure functions, so that the fuzz target drives exactly what the server runs.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace evdb::detail {

int FromHex(char c);
/// "%41+b" -> "A b"; a '%' not followed by two hex digits stays as it is.
std::string UrlDecode(std::string_view s);
/// "a=1&b=2" -> fields (decoded; a later repeat wins); false when there are more than 32.
bool ParseForm(std::string_view s, std::map<std::string, std::string>& out);
/// A whole decimal number within [lo, hi] of at most 12 characters, else false.
bool ParseInt(const std::string& s, long lo, long hi, long& value);

enum class Gate { kOpen, kTooManyFields, kForbidden };
/// Splits a request target into its path and query fields; open only when the query's "t" is
/// exactly `token`.
Gate ParseTarget(std::string_view target, const std::string& token, std::string& path,
                 std::map<std::string, std::string>& query);
/// "/w/N" or "/w/N/rest": the window type N in [0, 100000] and "/rest" ("" without).
bool ParseWindowPath(const std::string& path, long& type, std::string& rest);

}  // namespace evdb::detail
