// TMatrixD: the double-precision dense matrix.
#pragma once

#include "TMatrixT.h"
