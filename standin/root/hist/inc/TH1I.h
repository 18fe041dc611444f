// TH1I: see TH1.h.
#pragma once

#include "TH1.h"
