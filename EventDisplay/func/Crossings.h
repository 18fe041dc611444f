// The crossing search of the 3-D raw view: pairs of digits (i < j in list order) on adjacent
// planes (plane j = plane i + 1) of different views within 1.5 µs whose charge mean
// 2 qi qj / (qi + qj) is at least 200 ADC. Digits are bucketed by plane and sorted by time, so
// each digit only meets its neighbours in time on the next plane; the pairs come out in the
// (i, j) order of the every-pair definition.
#pragma once

#include <cstddef>
#include <vector>

namespace evd {

struct CrossingDigit {
  unsigned plane;
  int view;   ///< 0 X, 1 Y
  double t;   ///< µs
  double q;   ///< ADC
};

struct Crossing {
  size_t i, j;
  double qavg;
};

std::vector<Crossing> FindCrossings(const std::vector<CrossingDigit>& digits, unsigned nPlanes);

}  // namespace evd
