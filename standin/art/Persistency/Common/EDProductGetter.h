#pragma once
// Older include path.
#include "canvas/Persistency/Common/EDProductGetter.h"
