// The record is header-only; this unit gives the library its object file.
#include "NueSandbox/NueSandObj.h"
