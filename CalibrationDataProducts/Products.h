// Every record of the library and the track type its associations point to: the header set of
// the I/O dictionary and of modules that put or read the records.
#pragma once

#include "CalibrationDataProducts/DCMStat.h"
#include "CalibrationDataProducts/DriftResponse.h"
#include "CalibrationDataProducts/PCHit.h"
#include "CalibrationDataProducts/TCTrack.h"
#include "RecoBase/Track.h"
