#pragma once
// Older include path.
#include "art/Framework/Core/FindOneP.h"
