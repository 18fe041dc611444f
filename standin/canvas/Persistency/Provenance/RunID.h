#pragma once
#include "canvas/Persistency/Provenance/IDs.h"
