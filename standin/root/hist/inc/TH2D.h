// TH2D: see TH2.h.
#pragma once

#include "TH2.h"
