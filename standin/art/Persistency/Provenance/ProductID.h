#pragma once
// Older include path.
#include "canvas/Persistency/Provenance/ProductID.h"
