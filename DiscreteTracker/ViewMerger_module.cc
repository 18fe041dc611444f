// The view merger as a framework module (the class lives in ViewMerger.h).
#include "DiscreteTracker/ViewMerger.h"

#include "art/Framework/Core/ModuleMacros.h"

DEFINE_ART_MODULE(dt::ViewMerger)
