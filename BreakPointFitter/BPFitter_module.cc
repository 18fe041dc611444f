#include "BreakPointFitter/BPFitter.h"

#include "art/Framework/Core/ModuleMacros.h"

DEFINE_ART_MODULE(bpfit::BPFitter)
