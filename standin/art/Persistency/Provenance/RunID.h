#pragma once
// Older include path.
#include "canvas/Persistency/Provenance/RunID.h"
