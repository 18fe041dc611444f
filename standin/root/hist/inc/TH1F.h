// TH1F: see TH1.h.
#pragma once

#include "TH1.h"
