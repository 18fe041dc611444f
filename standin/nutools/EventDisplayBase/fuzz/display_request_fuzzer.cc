// The display server's own reading of a request (Boost.Beast has framed it): target, token,
// query and form fields, numbers and window paths. Any bytes must route or be refused, never
// crash; a request is let through only with the exact token, and no form has more than its
// bounded number of fields. Input: "METHOD TARGET\n" then the body.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "nutools/EventDisplayBase/DisplayServerParse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  using namespace evdb::detail;
  static const std::string token = "0123456789abcdef0123456789abcdef";
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const size_t nl = in.find('\n');
  const std::string_view line = in.substr(0, nl), body = nl == std::string_view::npos ? "" : in.substr(nl + 1);
  const size_t sp = line.find(' ');
  const std::string_view target = sp == std::string_view::npos ? line : line.substr(sp + 1);

  std::string path;
  std::map<std::string, std::string> query;
  const Gate gate = ParseTarget(target, token, path, query);
  if (gate == Gate::kOpen && (query.count("t") == 0 || query.at("t") != token)) std::abort();
  if (query.size() > 32) std::abort();
  if (gate != Gate::kOpen) return 0;

  std::map<std::string, std::string> form;
  if (ParseForm(body, form) && form.size() > 32) std::abort();
  long type = -1, value = 0;
  std::string rest;
  if (ParseWindowPath(path, type, rest) && (type < 0 || type > 100000 || (!rest.empty() && rest[0] != '/'))) std::abort();
  static const char* const keys[] = {"type", "px", "py", "dx", "dy", "id", "pos", "run", "event", "action", "name"};
  for (const char* k : keys) {
    const auto it = form.find(k);
    if (it != form.end() && ParseInt(it->second, -100000, 1L << 40, value) && (value < -100000 || value > (1L << 40)))
      std::abort();
  }
  return 0;
}
