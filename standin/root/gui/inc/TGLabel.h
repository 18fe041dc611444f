// The controls live in TGWidgets.h.
#pragma once
#include "TGWidgets.h"
