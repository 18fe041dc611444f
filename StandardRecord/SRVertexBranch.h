// zev::SRVertexBranch: the vertices of the elastic-arms vertex finder.
#pragma once

#include <cstddef>
#include <vector>

#include "StandardRecord/SRElastic.h"

namespace zev {

class SRVertexBranch {
 public:
  /// Sets each counter to its vector's current length, then refreshes every vertex.
  void fillSizes() {
    nelastic = elastic.size();
    for (SRElastic& e : elastic) e.fillSizes();
  }

  std::vector<SRElastic> elastic;  ///< vertices of the slice with their prongs, in the producer's order
  size_t nelastic = 0;  ///< number of elements of elastic (set by fillSizes())
};

}  // namespace zev
