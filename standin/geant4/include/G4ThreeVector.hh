// Three-vectors of the transport interface are CLHEP's.
#pragma once

#include <CLHEP/Vector/ThreeVector.h>

using G4ThreeVector = CLHEP::Hep3Vector;
