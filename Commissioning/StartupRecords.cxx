#include "Commissioning/StartupRecords.h"
