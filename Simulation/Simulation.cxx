#include "Simulation/Simulation.h"

#include <memory>
#include <vector>

#include "TRandom3.h"

namespace sim {

unsigned int GetRandomNumberSeed()
{
  // Every generator installed here is kept: others may still point at an earlier one.
  static std::vector<std::unique_ptr<TRandom3>> installed;
  installed.push_back(std::make_unique<TRandom3>(0));
  gRandom = installed.back().get();
  return gRandom->Integer(900000000);
}

}  // namespace sim
