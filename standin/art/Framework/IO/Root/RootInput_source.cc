// The RootInput source plug-in (the class: RootInput.h, in art_root_io, so that services that
// steer the source can name it).

#include "art/Framework/Core/InputSourceMacros.h"
#include "art/Framework/IO/Root/RootInput.h"

DEFINE_ART_INPUT_SOURCE(art::RootInput)
