// H-matrix and mean files are outside input: any text must give the numbers asked for or a
// cet::exception naming the file, and the scores from what was read must be computed without a
// crash. The first byte picks which of the six files the rest is (a mean vector or an H-matrix of
// the longitudinal, transverse or combined fractions).
#include "HMatrixE/func/HMatrix.h"
#include "cetlib_except/exception.h"
#include "standin/root/io/fuzz/MemoryFile.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size == 0) return 0;
  static onyx::fuzz::MemoryFile input("hmatrix");
  const int which = data[0] % 6, bins[3] = {hme::kLongBins, hme::kTransBins, hme::kCombBins};
  const int n = bins[which % 3];
  const std::size_t count = which < 3 ? std::size_t(n) : std::size_t(n) * std::size_t(n);
  const std::string& path = input.Write(data + 1, size - 1);
  std::vector<double> read;
  try {
    read = hme::ReadNumbers(path, count, "Can not open the H-matrix file ");
  } catch (const cet::exception&) {
    return 0;
  }
  if (read.size() != count) __builtin_trap();
  // The read file in its place, unit matrices and zero means elsewhere.
  hme::HMatrices m;
  std::vector<double>* h[3] = {&m.longH, &m.transH, &m.combH};
  std::vector<double>* mean[3] = {&m.longMeans, &m.transMeans, &m.combMeans};
  for (int k = 0; k < 3; ++k) {
    mean[k]->assign(std::size_t(bins[k]), 0.0);
    h[k]->assign(std::size_t(bins[k]) * std::size_t(bins[k]), 0.0);
    for (int i = 0; i < bins[k]; ++i) (*h[k])[std::size_t(i * bins[k] + i)] = 1.0;
  }
  *(which < 3 ? mean[which % 3] : h[which % 3]) = read;
  const hme::Fractions f = hme::BuildFractions({10, 11, 11, 12, 14}, {50, 50, 51, 49, 50}, {1.0, 0.5, 0.2, 0.7, 0.1});
  (void)hme::ChiSquares(f, m);
  return 0;
}
