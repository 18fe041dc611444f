// Network weight files are outside input: any text must load or be refused (false and an Error
// line, the previous weights kept), and a loaded network must evaluate, never crash or hang. The
// layout is not input (each consumer's is fixed in its code): the first byte picks one of the
// project's layouts, the rest is the file.
#include "TMultiLayerPerceptron.h"
#include "TError.h"
#include "standin/root/io/fuzz/MemoryFile.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

std::string Inputs(int n, bool normalised)
{
  std::string s;
  for (int i = 0; i < n; ++i) s += (i ? "," : "") + std::string(normalised ? "@x" : "x") + std::to_string(i);
  return s;
}

// The shower networks (12, 16, 17, 18 inputs through 18 or 22:12:6), the event network's shape,
// and two small ones with sigmoid and softmax outputs.
const std::vector<std::string>& Layouts()
{
  static const std::vector<std::string> layouts = {
      Inputs(12, true) + ":18:12:6:type", Inputs(16, true) + ":22:12:6:type", Inputs(17, true) + ":22:12:6:type",
      Inputs(18, true) + ":22:12:6:type", Inputs(2, false) + ":3:y!",         Inputs(3, true) + ":4:2:a,b!"};
  return layouts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size == 0) return 0;
  static onyx::fuzz::MemoryFile input("mlp-weights");
  static const int quiet = (gErrorIgnoreLevel = kFatal, 0);
  (void)quiet;
  const std::string& layout = Layouts()[data[0] % Layouts().size()];
  const std::string& path = input.Write(data + 1, size - 1);
  TMultiLayerPerceptron net(layout.c_str());
  if (!net.LoadWeights(path.c_str())) return 0;
  const int nin = net.GetLayerSizes().front(), nout = net.GetLayerSizes().back();
  const double inf = std::numeric_limits<double>::infinity();
  for (double x : {0.0, 1.0, -1e300, inf, std::nan("")}) {
    std::vector<double> params(std::size_t(nin), x);
    params[0] = 0.5;
    for (int o = 0; o <= nout; ++o) (void)net.Evaluate(o, params.data());
  }
  return 0;
}
