// Plug-in entry of the back-tracking service (service type "BackTracker").
#include "MCCheater/BackTracker.h"

DEFINE_ART_SERVICE(cheat::BackTracker)
