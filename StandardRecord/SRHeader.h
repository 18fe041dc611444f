// zev::SRHeader: identification of the event and the slice.
#pragma once

#include "StandardRecord/SRConstants.h"
#include "StandardRecord/SREnums.h"

namespace zev {

class SRHeader {
 public:
  unsigned int run = 0;  ///< run number
  unsigned int subrun = 0;  ///< subrun number
  unsigned int evt = 0;  ///< event number
  unsigned short subevt = 0;  ///< index of the slice in the event's slice collection, the noise slice counted
  bool ismc = false;  ///< the event is simulated (truth is available)
  Det_t det = kUNKNOWN;  ///< detector
  bool blind = false;  ///< the blinding emptied this record
  unsigned short dibfirst = 0;  ///< first diblock of the diblock mask, counted from 1; 0 for an empty mask
  unsigned short diblast = 0;  ///< last diblock of the diblock mask, counted from 1; 0 for an empty mask
  unsigned short dibmask = 0;  ///< diblock mask of the run, one bit per diblock, lowest bit the first diblock
  unsigned short maskstatus = 0;  ///< how the diblock mask was obtained
  unsigned short year = 0;  ///< calendar year of the event time stamp
  unsigned short month = 0;  ///< month of the event time stamp, 1 to 12
  unsigned short day = 0;  ///< day of the month of the event time stamp
  unsigned short doy = 0;  ///< day of the year of the event time stamp, counted from 1
  unsigned short hour = 0;  ///< hour of the event time stamp
  unsigned short minute = 0;  ///< minute of the event time stamp
  unsigned short second = 0;  ///< second of the event time stamp
  float unixtime = kSignalingNaNF;  ///< event time stamp in seconds since 1 January 1970
  float subevtstarttime = kSignalingNaNF;  ///< earliest hit time of the slice, ns
  float subevtendtime = kSignalingNaNF;  ///< latest hit time of the slice, ns
  float subevtmeantime = kSignalingNaNF;  ///< mean hit time of the slice, ns
};

}  // namespace zev
