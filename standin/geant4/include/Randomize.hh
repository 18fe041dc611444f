// Random numbers of the engine: all come from CLHEP's static engine (HepRandom::getTheEngine()),
// which the framework's random service seeds. Only stateless distributions are used, so the
// same seed always gives the same numbers.
#pragma once

#include <CLHEP/Random/RandExponential.h>
#include <CLHEP/Random/RandFlat.h>
#include <CLHEP/Random/RandGaussQ.h>
#include <CLHEP/Random/RandPoissonQ.h>
#include <CLHEP/Random/Random.h>

#define G4UniformRand() CLHEP::HepRandom::getTheEngine()->flat()
