/*
 * Registers the plot options with art as a loadable service plug-in.
 */
#include "EventDisplayServices/PlotDrawingOptions.h"

DEFINE_ART_SERVICE(evd::PlotDrawingOptions)
