#pragma once
// Older include path.
#include "canvas/Persistency/Common/Ptr.h"
