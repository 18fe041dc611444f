// TH2F: see TH2.h.
#pragma once

#include "TH2.h"
