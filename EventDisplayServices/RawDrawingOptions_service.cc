/*
 * Registers the raw options with art as a loadable service plug-in.
 */
#include "EventDisplayServices/RawDrawingOptions.h"

DEFINE_ART_SERVICE(evd::RawDrawingOptions)
