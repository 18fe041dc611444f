#pragma once
// Older include path.
#include "canvas/Utilities/Exception.h"
