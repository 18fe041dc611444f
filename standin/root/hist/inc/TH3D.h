// TH3D: see TH3.h.
#pragma once

#include "TH3.h"
