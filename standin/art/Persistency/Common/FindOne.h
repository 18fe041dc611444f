#pragma once
// Older include path.
#include "art/Framework/Core/FindOne.h"
