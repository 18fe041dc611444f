#include "HMatrixE/HMPid.h"
