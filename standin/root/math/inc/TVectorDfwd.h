// Forward declaration of TVectorD.
#pragma once

#include "RtypesCore.h"

template <class Element>
class TVectorT;
typedef TVectorT<Double_t> TVectorD;
