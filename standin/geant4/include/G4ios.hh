// The engine's message streams: the process's stdout and stderr.
#pragma once

#include <iostream>

#define G4cout std::cout
#define G4cerr std::cerr
#define G4endl std::endl
