#pragma once
// Older include path.
#include "art/Framework/Core/FindMany.h"
