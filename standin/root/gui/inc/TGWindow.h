// The frames and the window base live in TGFrame.h.
#pragma once
#include "TGFrame.h"
