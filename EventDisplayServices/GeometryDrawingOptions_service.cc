/*
 * Registers the geometry options with art as a loadable service plug-in.
 */
#include "EventDisplayServices/GeometryDrawingOptions.h"

DEFINE_ART_SERVICE(evd::GeometryDrawingOptions)
