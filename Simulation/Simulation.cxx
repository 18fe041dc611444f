#include "Simulation/Simulation.h"

#include <memory>
#include <vector>

#include "TRandom3.h"

namespace sim {

unsigned int GetRandomNumberSeed()
{
  // Every generator installed here lives until the process ends: others may still point at an
  // earlier one, and gRandom may be used by static destructors. The one it replaces is not ours to
  // destroy (its owner may still use it); it stays listed, so it stays reachable. Both lists are
  // never destroyed on purpose.
  static auto* installed = new std::vector<std::unique_ptr<TRandom3>>;
  static auto* replaced = new std::vector<TRandom*>;
  replaced->push_back(gRandom);
  installed->push_back(std::make_unique<TRandom3>(0));
  gRandom = installed->back().get();
  return gRandom->Integer(900000000);
}

}  // namespace sim
