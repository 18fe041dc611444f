// TH1D: see TH1.h.
#pragma once

#include "TH1.h"
