// The muon identification's likelihood samples (dE/dx and scattering against track length) come
// from files: whatever histogram such a file holds (its bin counts, axis limits, contents), the
// normalisation and every lookup must give a number, never read outside the histogram. Input:
// uint8 nx, ny (1-64), float32 x and y limits, then up to (nx + 2)(ny + 2) float32 contents, then
// float32 (x, y) pairs to look up.
#include <cstdint>
#include <cstring>
#include <limits>

#include "ReMId/func/Likelihood.h"
#include "TH2D.h"
#include "cetlib_except/exception.h"

namespace {

float Next(const uint8_t*& p, const uint8_t* end)
{
  float v = 0;
  if (end - p >= 4) {
    std::memcpy(&v, p, 4);
    p += 4;
  }
  else
    p = end;
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 2) return 0;
  const int nx = 1 + data[0] % 64, ny = 1 + data[1] % 64;
  const uint8_t *p = data + 2, *end = data + size;
  const double xlo = Next(p, end), xhi = Next(p, end), ylo = Next(p, end), yhi = Next(p, end);
  TH2D h("sample", "", nx, xlo, xhi, ny, ylo, yhi);
  h.SetDirectory(nullptr);
  for (int i = 0; i < nx + 2 && p < end; ++i)
    for (int j = 0; j < ny + 2 && p < end; ++j) h.SetBinContent(i, j, Next(p, end));
  try {
    const remid::LikelihoodHist lh(h);
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    for (double x : {xlo, xhi, 0.5 * (xlo + xhi), -inf, inf, nan})
      for (int cap : {0, nx / 2, nx + 5}) (void)lh.Probability(x, 0.5 * (ylo + yhi), cap);
    while (p < end) {
      const double x = Next(p, end), y = Next(p, end);
      (void)lh.Probability(x, y);
    }
  } catch (const cet::exception&) {
  }
  return 0;
}
