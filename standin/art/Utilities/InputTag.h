#pragma once
// Older include path.
#include "canvas/Utilities/InputTag.h"
