#pragma once
// Older include path.
#include "canvas/Persistency/Common/Wrapper.h"
