// TH3F: see TH3.h.
#pragma once

#include "TH3.h"
