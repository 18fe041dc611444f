#include "RecoBase/Shower.h"

namespace rb {

Shower::Shower(const rb::Prong& prong, int id, double length) : Prong(prong), fTotalLength(length) { SetID(id); }

}  // namespace rb
