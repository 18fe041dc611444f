// Weight files are outside input: any bytes must book (and then evaluate to a number for any
// inputs) or be refused with std::runtime_error, never crash or hang. The harness binds the
// variables and spectators the file names, found by a plain scan of the text, so that a mutated
// file reaches the weights and not only the check of its inputs.
#include "TMVA/Reader.h"
#include "standin/root/io/fuzz/MemoryFile.h"

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

/// The Expression attributes of every <item ...> element, in file order.
std::vector<std::string> Expressions(const std::string& text, const std::string& item)
{
  std::vector<std::string> out;
  const std::string open = "<" + item + " ";
  for (std::size_t at = text.find(open); at != std::string::npos && out.size() < 300; at = text.find(open, at + 1)) {
    const std::size_t end = text.find('>', at);
    const std::size_t key = text.find("Expression=\"", at);
    if (end == std::string::npos || key == std::string::npos || key > end) continue;
    const std::size_t from = key + 12, to = text.find('"', from);
    if (to == std::string::npos || to > end) continue;
    out.push_back(text.substr(from, to - from));
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static onyx::fuzz::MemoryFile input("tmva-weights");
  const std::string& path = input.Write(data, size);
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto vars = Expressions(text, "Variable"), specs = Expressions(text, "Spectator");
  std::vector<Float_t> bound(vars.size() + specs.size(), 0.f);
  TMVA::Reader reader("Silent");
  try {
    for (std::size_t i = 0; i < vars.size(); ++i) reader.AddVariable(vars[i], &bound[i]);
    for (std::size_t i = 0; i < specs.size(); ++i) reader.AddSpectator(specs[i], &bound[vars.size() + i]);
    TMVA::IMethod* method = reader.BookMVA("fuzz", path);
    if (!method) std::abort();  // booking either succeeds or throws
  } catch (const std::runtime_error&) {
    return 0;
  }
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  for (float x : {0.f, 1.f, -1e30f, 3.5e38f, inf, nan}) {
    std::vector<Float_t> values(vars.size(), x);
    if (!values.empty()) values[0] = 0.5f;
    (void)reader.EvaluateMVA(values, "fuzz");
    for (std::size_t i = 0; i < vars.size(); ++i) bound[i] = x;
    (void)reader.EvaluateMVA("fuzz");
    if (reader.FindMVA("fuzz")->IsRegression()) (void)reader.EvaluateRegression("fuzz");
  }
  return 0;
}
