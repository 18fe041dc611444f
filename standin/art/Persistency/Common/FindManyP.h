#pragma once
// Older include path.
#include "art/Framework/Core/FindManyP.h"
