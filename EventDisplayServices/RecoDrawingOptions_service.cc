/*
 * Registers the reconstruction options with art as a loadable service plug-in.
 */
#include "EventDisplayServices/RecoDrawingOptions.h"

DEFINE_ART_SERVICE(evd::RecoDrawingOptions)
