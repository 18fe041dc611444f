#include "RecoQWShower/EID.h"

namespace qwshower {

EID::~EID() = default;

}  // namespace qwshower
