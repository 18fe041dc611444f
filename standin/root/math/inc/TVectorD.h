// TVectorD: the double-precision vector.
#pragma once

#include "TVectorT.h"
