#include "EventDisplayServices/SliceNavigator.h"

DEFINE_ART_SERVICE(evd::SliceNavigator)
