// libFuzzer target for the FHiCL parser. Any input must either parse or raise fhicl::exception;
// a parsed set must print to FHiCL that reads back to an equal set, and every key must be
// readable (or refuse with fhicl::exception) as each basic type.
#include "fhiclcpp/ParameterSet.h"
#include "fhiclcpp/make_ParameterSet.h"

#include "cetlib/filepath_maker.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Fuzz inputs must not open files: every #include is refused.
class NoFiles : public cet::filepath_maker {
public:
  std::string operator()(std::string const& name) override
  {
    throw cet::exception("search_path") << "includes are disabled while fuzzing (\"" << name << "\")\n";
  }
};

template <class T>
void tryGet(fhicl::ParameterSet const& ps, std::string const& key)
{
  try {
    (void)ps.get<T>(key);
  }
  catch (fhicl::exception const&) {
  }
}

[[noreturn]] void fault(char const* what, std::string const& text)
{
  std::fprintf(stderr, "FHiCL fuzz fault: %s\n%s\n", what, text.c_str());
  std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
  std::string const text(reinterpret_cast<char const*>(data), size);
  NoFiles maker;
  fhicl::ParameterSet ps;
  try {
    ps = fhicl::parse_document(text, "<fuzz>", maker);
  }
  catch (fhicl::exception const&) {
    return 0;
  }
  // References may legitimately expand a short input a lot: check only the small results, and
  // a bounded number of keys, so that each input stays fast.
  if (ps.to_string().size() > (1u << 16)) return 0;
  std::string const indented = ps.to_indented_string();
  fhicl::ParameterSet again;
  try {
    again = fhicl::parse_document(indented, "<printed>", maker);
  }
  catch (fhicl::exception const& e) {
    fault("printed form does not parse", indented + "\n" + e.what());
  }
  if (!(again == ps) || again.to_string() != ps.to_string() || again.id() != ps.id())
    fault("printed form reads back differently", indented);
  auto keys = ps.get_all_keys();
  if (keys.size() > 512) keys.resize(512);
  for (auto const& key : keys) {
    if (!ps.has_key(key)) fault("listed key not found", key);
    tryGet<int>(ps, key);
    tryGet<unsigned long>(ps, key);
    tryGet<double>(ps, key);
    tryGet<float>(ps, key);
    tryGet<bool>(ps, key);
    tryGet<std::string>(ps, key);
    tryGet<std::vector<std::string>>(ps, key);
    tryGet<fhicl::ParameterSet>(ps, key);
  }
  return 0;
}
