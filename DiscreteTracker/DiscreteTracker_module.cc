// The discrete tracker as a framework module (the class lives in DiscreteTracker.h).
#include "DiscreteTracker/DiscreteTracker.h"

#include "art/Framework/Core/ModuleMacros.h"

DEFINE_ART_MODULE(dt::DiscreteTracker)
