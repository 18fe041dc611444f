// Common definitions of the transport engine's interface.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>

#include "G4Exception.hh"
#include "G4String.hh"
#include "G4ThreeVector.hh"
#include "G4Types.hh"
#include "G4ios.hh"
#include "Randomize.hh"

template <class T>
inline T sqr(const T& x) {
  return x * x;
}
