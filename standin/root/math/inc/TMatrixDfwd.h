// Forward declaration of TMatrixD.
#pragma once

#include "RtypesCore.h"

template <class Element>
class TMatrixT;
typedef TMatrixT<Double_t> TMatrixD;
