/*
 * Registers the simulation options with art as a loadable service plug-in.
 */
#include "EventDisplayServices/SimulationDrawingOptions.h"

DEFINE_ART_SERVICE(evd::SimulationDrawingOptions)
